#include <gtest/gtest.h>

#include "window/window_fixture.h"

namespace duve::testing {
namespace {

// Paints with `paint` in a window at `scale` and returns the presented scene.
struct PaintFixture : WindowFixture {
  explicit PaintFixture(float scale = 1.0f) { platform->default_scale_factor = scale; }

  const Scene& paint(std::function<void(Window&, App&)> paint_fn) {
    auto handle = open([paint_fn](Window&, Context<ScriptedView>&) {
      TestBox root(full());
      root.on_paint = [paint_fn](Bounds<Pixels>, Window& window, App& app) { paint_fn(window, app); };
      return into_any_element(std::move(root));
    });
    TestWindow& w = test_window(handle);
    w.request_frame();
    return w.last_scene();
  }
};

TEST(Paint, QuadOutsideTheMaskAddsNothingAndOpacityIsClamped) {
  PaintFixture f(2.0f);
  const Scene& scene = f.paint([](Window& window, App&) {
    window.with_content_mask(ContentMask<Pixels>{{{px(0), px(0)}, {px(50), px(50)}}}, [&] {
      window.paint_quad(fill({{px(60), px(60)}, {px(10), px(10)}}, solid_background(Hsla{0, 0, 0, 1})));
      window.with_element_opacity(1.5f, [&] {
        window.paint_quad(fill({{px(10), px(10)}, {px(10), px(10)}}, solid_background(Hsla{0, 0, 0, 0.5f})));
      });
    });
  });
  const auto& quads = scene.primitives<Quad>();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].background.solid.a, 0.5f);
  EXPECT_EQ(quads[0].bounds, (Bounds<ScaledPixels>{{scaled_px(20), scaled_px(20)}, {scaled_px(20), scaled_px(20)}}));
  EXPECT_EQ(quads[0].content_mask.bounds.size.width, scaled_px(100));
}

TEST(Paint, ShadowsAreSpreadAndAClippedOneIsSkipped) {
  PaintFixture f;
  const Scene& scene = f.paint([](Window& window, App&) {
    std::vector<BoxShadow> shadows = {
        BoxShadow{Hsla{0, 0, 0, 1}, {px(0), px(0)}, px(2), px(1)},
        BoxShadow{Hsla{0, 0, 0, 1}, {px(5000), px(0)}, px(2), px(0)},
        BoxShadow{Hsla{0, 0, 0, 1}, {px(3), px(4)}, px(2), px(0)},
    };
    window.paint_shadows({{px(10), px(10)}, {px(20), px(20)}}, {}, shadows);
  });
  const auto& list = scene.primitives<Shadow>();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].bounds, (Bounds<ScaledPixels>{{scaled_px(9), scaled_px(9)}, {scaled_px(22), scaled_px(22)}}));
}

TEST(Paint, GlyphsUseQuarterPixelVariantsAndAreRasterisedOnce) {
  PaintFixture f(2.0f);
  const Scene& scene = f.paint([](Window& window, App&) {
    ASSERT_TRUE(window.paint_glyph({px(10.3f), px(20)}, FontId{1}, GlyphId{7}, px(10), Hsla{0, 0, 0, 1}).has_value());
    ASSERT_TRUE(window.paint_glyph({px(40.3f), px(20)}, FontId{1}, GlyphId{7}, px(10), Hsla{0, 0, 0, 1}).has_value());
    ASSERT_TRUE(window.paint_glyph({px(-0.3f), px(20)}, FontId{1}, GlyphId{8}, px(10), Hsla{0, 0, 0, 1}).has_value());
    // A glyph with an empty box paints nothing and succeeds.
    ASSERT_TRUE(window.paint_glyph({px(0), px(0)}, FontId{1}, GlyphId{9}, px(0), Hsla{0, 0, 0, 1}).has_value());
  });
  const auto& sprites = scene.primitives<MonochromeSprite>();
  ASSERT_EQ(sprites.size(), 3u);
  // 10.3 at scale 2 is 20.6: variant 2, the sprite at floor(20.6) + origin.
  EXPECT_EQ(sprites[0].bounds.origin.x, scaled_px(20));
  EXPECT_EQ(sprites[0].bounds.origin.y, scaled_px(40 - 16));
  EXPECT_EQ(sprites[0].bounds.size, (Size<ScaledPixels>{scaled_px(10), scaled_px(20)}));
  EXPECT_EQ(f.platform->text->calls().rasterize_glyph.load(), 2u);
  // The first two share one tile (same glyph, same quarter pixel).
  EXPECT_EQ(sprites[0].tile, sprites[1].tile);
  EXPECT_NE(sprites[0].tile, sprites[2].tile);
}

TEST(Paint, GlyphErrorsAreReturned) {
  PaintFixture f;
  f.platform->text->fail_raster_bounds(true);
  bool failed = false;
  f.paint([&](Window& window, App&) {
    failed = !window.paint_glyph({px(0), px(10)}, FontId{1}, GlyphId{1}, px(10), Hsla{0, 0, 0, 1}).has_value();
  });
  EXPECT_TRUE(failed);
}

TEST(Paint, EmojiCarriesTheUnclampedOpacity) {
  PaintFixture f;
  const Scene& scene = f.paint([](Window& window, App&) {
    window.with_element_opacity(1.5f, [&] {
      ASSERT_TRUE(window.paint_emoji({px(5), px(20)}, FontId{2}, GlyphId{3}, px(16)).has_value());
    });
  });
  ASSERT_EQ(scene.primitives<PolychromeSprite>().size(), 1u);
  EXPECT_EQ(scene.primitives<PolychromeSprite>()[0].opacity, 1.5f);
  EXPECT_EQ(scene.primitives<PolychromeSprite>()[0].tile.texture_id.kind, AtlasTextureKind::Polychrome);
}

TEST(Paint, SvgIsRenderedAtTwiceTheSizeAndDrawnCentred) {
  PaintFixture f(2.0f);
  static const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>)";
  const Scene& scene = f.paint([](Window& window, App& app) {
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(svg.data()), svg.size());
    auto painted = window.paint_svg({{px(10), px(10)}, {px(16), px(16)}}, "icons/box.svg", bytes,
                                    TransformationMatrix::identity(), Hsla{0, 0, 0, 1}, app);
    ASSERT_TRUE(painted.has_value()) << painted.error().to_string();
    // Nothing in the asset source: nothing painted, no error.
    EXPECT_TRUE(window.paint_svg({{px(0), px(0)}, {px(16), px(16)}}, "icons/missing.svg", std::nullopt,
                                 TransformationMatrix::identity(), Hsla{0, 0, 0, 1}, app)
                    .has_value());
  });
  const auto& sprites = scene.primitives<MonochromeSprite>();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].tile.bounds.size, (Size<DevicePixels>{device_px(64), device_px(64)}));
  EXPECT_EQ(sprites[0].bounds, (Bounds<ScaledPixels>{{scaled_px(20), scaled_px(20)}, {scaled_px(32), scaled_px(32)}}));
}

TEST(Paint, PathsTakeTheMaskColourAndOpacity) {
  PaintFixture f;
  const Scene& scene = f.paint([](Window& window, App&) {
    auto triangle = [](float x) {
      Path<Pixels> path = Path<Pixels>::at({px(x), px(0)});
      std::array<Point<Pixels>, 3> xy{Point<Pixels>{px(x), px(0)}, Point<Pixels>{px(x + 10), px(0)},
                                      Point<Pixels>{px(x), px(10)}};
      path.push_triangle(xy, std::array<Point<float>, 3>{});
      return path;
    };
    window.with_element_opacity(0.5f, [&] {
      window.paint_path(triangle(0), Hsla{0, 0, 0, 1});
      window.paint_path(triangle(5), Hsla{0, 0, 0, 1});
    });
    window.paint_path(triangle(5000), Hsla{0, 0, 0, 1});
  });
  const auto& paths = scene.primitives<Path<ScaledPixels>>();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].color.solid.a, 0.5f);
  EXPECT_EQ(paths[1].order, paths[0].order + 1);
  EXPECT_EQ(paths[1].id, 1u);
}

TEST(Paint, DefaultTextStyleAndRefinements) {
  PaintFixture f;
  f.paint([](Window& window, App&) {
    TextStyle style = window.text_style();
    EXPECT_EQ(style.font_family, SharedString(".SystemUIFont"));
    EXPECT_EQ(style.font_size, AbsoluteLength(rems(1.0f)));
    EXPECT_EQ(style.color, (Hsla{0, 0, 0, 1}));
    TextStyleRefinement bigger;
    bigger.font_size = px(20);
    window.with_text_style(bigger, [&] { EXPECT_EQ(window.text_style().font_size, AbsoluteLength(px(20))); });
  });
}

TEST(Paint, BlockingRectanglesAreClippedToTheMask) {
  PaintFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.on_paint = [](Bounds<Pixels>, Window& window, App&) {
      window.block_browser_passthrough({{px(790), px(590)}, {px(50), px(50)}});
      window.block_browser_passthrough({{px(800), px(0)}, {px(10), px(10)}});  // only touches
    };
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  ASSERT_EQ(w.passthrough_blocking.size(), 1u);
  EXPECT_EQ(w.passthrough_blocking[0], (Bounds<Pixels>{{px(790), px(590)}, {px(10), px(10)}}));
}

}  // namespace
}  // namespace duve::testing
