#include "duve/elements/img.h"

#include <gtest/gtest.h>

#include "../window/window_fixture.h"
#include "element_fixture.h"
#include "duve/elements/image_source.h"
#include "image_fixtures.h"

namespace duve {
namespace {

using duve::testing::ScriptedView;
using duve::testing::TestBox;
using duve::testing::WindowFixture;

std::shared_ptr<const RenderImage> solid_image(uint32_t width, uint32_t height, std::vector<FrameDelay> delays = {{}}) {
  std::vector<ImageFrame> frames;
  uint8_t shade = 10;
  for (FrameDelay delay : delays) {
    frames.push_back(ImageFrame{std::vector<uint8_t>(size_t{width} * height * 4, shade), width, height, delay});
    shade += 40;
  }
  return RenderImage::create(std::move(frames), 1.0f);
}

const std::vector<PolychromeSprite>& sprites(TestWindow& window) {
  return window.last_scene().primitives<PolychromeSprite>();
}

TEST(ImgSizeTest, AutoSidesFollowTheImage) {
  const Size<float> image{200, 100};
  const Pixels rem = px(16);
  struct Case {
    Size<Length> size;
    Size<Length> expected;
  };
  const Case cases[] = {
      {{auto_length(), auto_length()}, {px(200), px(100)}},
      {{auto_length(), px(50)}, {px(100), px(50)}},
      {{rems(20), auto_length()}, {rems(20), px(160)}},
      {{auto_length(), relative(0.5f)}, {px(200), relative(0.5f)}},
      {{relative(1.0f), auto_length()}, {relative(1.0f), px(100)}},
      {{px(10), px(10)}, {px(10), px(10)}},
  };
  for (const Case& c : cases) {
    Size<Length> got = size_from_image(c.size, image, rem);
    EXPECT_EQ(got.width, c.expected.width) << fmt::format("{} x {}", c.size.width, c.size.height);
    EXPECT_EQ(got.height, c.expected.height) << fmt::format("{} x {}", c.size.width, c.size.height);
  }
}

TEST(ImgTest, LaysOutAtTheImageSizeAndFitsTheFrame) {
  WindowFixture f;
  auto image = solid_image(200, 100);
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root;
    root.child(img(ImageSource::from_render_image(image)));
    root.child(img(ImageSource::from_render_image(image)).size(px(50)).object_fit(ObjectFit::Contain));
    return into_any_element(std::move(root));
  });
  auto& window = f.test_window(handle);
  window.request_frame();
  const float scale = window.scale;
  ASSERT_EQ(sprites(window).size(), 2u);
  const auto& natural = sprites(window)[0].bounds;
  EXPECT_FLOAT_EQ(natural.size.width.value / scale, 200);
  EXPECT_FLOAT_EQ(natural.size.height.value / scale, 100);
  // A 50 × 50 box: contained, 50 × 25, centred vertically.
  const auto& fitted = sprites(window)[1].bounds;
  EXPECT_FLOAT_EQ(fitted.size.width.value / scale, 50);
  EXPECT_FLOAT_EQ(fitted.size.height.value / scale, 25);
  EXPECT_NEAR((fitted.origin.y.value - natural.size.height.value) / scale, 12.5f, 0.5f);
}

TEST(ImgTest, AnimationAdvancesByFrameDelaysAndCarriesTheRemainder) {
  WindowFixture f;
  auto image = solid_image(4, 4, {{100, 1}, {100, 1}});
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    return into_any_element(img(ImageSource::from_render_image(image)).id("anim"));
  });
  auto& window = f.test_window(handle);
  window.request_frame();
  auto painted_tile = [&] { return sprites(window).at(0).tile; };
  const AtlasTile first = painted_tile();
  std::vector<AtlasTile> tiles;
  // Redraws at 60, 130, 210 and 230 ms: the frame shown is the one held
  // before each step (0, 0, 1 and 0).
  for (int step : {60, 70, 80, 20}) {
    f.platform->advance_clock(std::chrono::milliseconds(step));
    f.run_until_parked();
    window.request_frame();
    tiles.push_back(painted_tile());
  }
  EXPECT_EQ(tiles[0], first);
  EXPECT_EQ(tiles[1], first);
  EXPECT_NE(tiles[2], first);
  EXPECT_EQ(tiles[3], first);
}

TEST(ImgTest, WithoutAnIdOnlyTheFirstFrameShowsAndNoFramesAreRequested) {
  WindowFixture f;
  auto image = solid_image(4, 4, {{100, 1}, {100, 1}});
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    return into_any_element(img(ImageSource::from_render_image(image)));
  });
  auto& window = f.test_window(handle);
  window.request_frame();
  const size_t draws = window.draw_count;
  f.platform->advance_clock(std::chrono::milliseconds(500));
  f.run_until_parked();
  window.request_frame();
  EXPECT_EQ(window.draw_count, draws);
}

struct Pending {
  std::optional<ImageLoadResult> result;
};

ImageSource pending_source(std::shared_ptr<Pending> pending) {
  return ImageSource::from_custom([pending](Window&, App&) { return pending->result; });
}

AnyElement marker(Hsla colour) {
  TestBox box(duve::testing::sized(10, 10));
  box.background = colour;
  return into_any_element(std::move(box));
}

size_t quads_of(TestWindow& window, Hsla colour) {
  size_t n = 0;
  for (const Quad& q : window.last_scene().primitives<Quad>()) {
    if (q.background.solid == colour) ++n;
  }
  return n;
}

TEST(ImgTest, LoadingPlaceholderShowsOnlyAfterTheDelay) {
  for (int load_ms : {150, 500}) {
    WindowFixture f;
    auto pending = std::make_shared<Pending>();
    const Hsla loading = rgb(0x00ff00);
    auto handle = f.open([&](Window&, Context<ScriptedView>&) {
      return into_any_element(img(pending_source(pending)).id("late").with_loading([loading] { return marker(loading); }));
    });
    auto& window = f.test_window(handle);
    window.request_frame();
    bool seen = quads_of(window, loading) > 0;
    // Redraws every 50 ms (the delay task also redraws once at 200 ms).
    for (int t = 0; t < 600; t += 50) {
      if (t + 50 >= load_ms && !pending->result) pending->result = solid_image(2, 2);
      f.platform->advance_clock(std::chrono::milliseconds(50) + std::chrono::microseconds(1));
      f.run_until_parked();
      f.update_window(handle, [](Window& w, App&) { w.refresh(); });
      window.request_frame();
      seen = seen || quads_of(window, loading) > 0;
    }
    EXPECT_EQ(seen, load_ms == 500) << load_ms;
    EXPECT_EQ(sprites(window).size(), 1u);
  }
}

TEST(ImgTest, TheLoadingDelayRedrawsTheView) {
  WindowFixture f;
  auto pending = std::make_shared<Pending>();
  const Hsla loading = rgb(0x00ff00);
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    return into_any_element(img(pending_source(pending)).id("late").with_loading([loading] { return marker(loading); }));
  });
  auto& window = f.test_window(handle);
  window.request_frame();
  const int renders = f.renders(handle);
  f.platform->advance_clock(std::chrono::milliseconds(201));
  f.run_until_parked();
  window.request_frame();
  EXPECT_EQ(f.renders(handle), renders + 1);
  EXPECT_EQ(quads_of(window, loading), 1u);
}

TEST(ImgTest, FailedSourcesShowTheFallbackOrNothing) {
  WindowFixture f;
  auto failed = std::make_shared<Pending>();
  failed->result = std::unexpected(ImageCacheError::image("broken"));
  const Hsla fallback = rgb(0xff0000);
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root;
    root.child(img(pending_source(failed)).id("a").with_fallback([fallback] { return marker(fallback); }));
    root.child(img(pending_source(failed)).id("b").size(px(30)));
    return into_any_element(std::move(root));
  });
  auto& window = f.test_window(handle);
  window.request_frame();
  EXPECT_EQ(quads_of(window, fallback), 1u);
  EXPECT_TRUE(sprites(window).empty());
}

// Counts requests; every URI answers with the same PNG.
class CountingHttp final : public ImageHttpClient {
 public:
  mutable int requests = 0;
  scheduler::Task<util::Result<ImageHttpResponse>> get(std::string) const override {
    ++requests;
    return answer(testing::encode_png(std::vector<testing::Rgba>(6, {10, 20, 30, 255}), 3, 2));
  }

 private:
  static scheduler::Task<util::Result<ImageHttpResponse>> answer(std::vector<uint8_t> png) {
    co_return ImageHttpResponse{200, std::move(png)};
  }
};

TEST(ImgTest, OneLoadPerSourceUntilTheAssetIsRemoved) {
  WindowFixture f;
  auto http = std::make_shared<CountingHttp>();
  f.update([&](App& app) { set_image_http_client(app, http); });
  const auto source = ImageSource::from_string("https://example.test/a.png");
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root;
    root.child(img(source));
    root.child(img(source).id("second"));
    return into_any_element(std::move(root));
  });
  auto& window = f.test_window(handle);
  window.request_frame();
  EXPECT_TRUE(sprites(window).empty());
  f.run_until_parked();
  window.request_frame();
  EXPECT_EQ(http->requests, 1);
  ASSERT_EQ(sprites(window).size(), 2u);

  f.update([&](App& app) { remove_asset(source, app); });
  f.update_window(handle, [](Window& w, App&) { w.refresh(); });
  window.request_frame();
  f.run_until_parked();
  window.request_frame();
  EXPECT_EQ(http->requests, 2);
  EXPECT_EQ(sprites(window).size(), 2u);

  // Decoded and custom sources have no entry: removing them does nothing.
  f.update([&](App& app) {
    remove_asset(ImageSource::from_render_image(solid_image(1, 1)), app);
    remove_asset(ImageSource::from_custom([](Window&, App&) { return std::optional<ImageLoadResult>(); }), app);
  });
}

// Serves one image for every resource.
class FixedCache final : public ImageCache {
 public:
  explicit FixedCache(std::shared_ptr<const RenderImage> image) : image_(std::move(image)) {}
  std::optional<ImageLoadResult> load(const ImageResource&, Window&, App&) override { return image_; }

 private:
  std::shared_ptr<const RenderImage> image_;
};

TEST(ImgTest, ResourcesGoThroughTheElementsCacheElseTheInnermostOne) {
  WindowFixture f;
  auto own = std::make_shared<FixedCache>(solid_image(30, 10));
  auto outer = std::make_shared<FixedCache>(solid_image(20, 10));
  struct WithCache {
    std::shared_ptr<ImageCache> cache;
    AnyElement child;
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& w, App& app) {
      return {with_image_cache(cache, app, [&] { return child.request_layout(w, app); }), {}};
    }
    std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window& w,
                            App& app) {
      with_image_cache(cache, app, [&] { (void)child.prepaint(w, app); });
      return {};
    }
    void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& w,
               App& app) {
      with_image_cache(cache, app, [&] { child.paint(w, app); });
    }
  };
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root;
    root.child(img(ImageSource::from_string("https://example.test/a.png")));
    root.child(img(ImageSource::from_string("https://example.test/a.png")).image_cache(own));
    return into_any_element(WithCache{outer, into_any_element(std::move(root))});
  });
  auto& window = f.test_window(handle);
  window.request_frame();
  ASSERT_EQ(sprites(window).size(), 2u);
  EXPECT_FLOAT_EQ(sprites(window)[0].bounds.size.width.value / window.scale, 20);
  EXPECT_FLOAT_EQ(sprites(window)[1].bounds.size.width.value / window.scale, 30);
}

TEST(ImgTest, ClickAndHoverListenersFire) {
  auto image = solid_image(40, 40);
  duve::testing::expect_click_and_hover([&](auto on_click, auto on_hover) {
    return into_any_element(
        img(ImageSource::from_render_image(image)).id("pic").on_click(std::move(on_click)).on_hover(std::move(on_hover)));
  });
}

}  // namespace
}  // namespace duve
