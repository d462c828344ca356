#include "duve/elements/svg.h"

#include <gtest/gtest.h>

#include <numbers>

#include "../window/window_fixture.h"
#include "element_fixture.h"
#include "util/fs.h"
#include "util/testing/temp_dir.h"

namespace duve {
namespace {

using duve::testing::ScriptedView;
using duve::testing::TestBox;
using duve::testing::WindowFixture;

Point<float> apply(const TransformationMatrix& m, Point<float> p) {
  return {m.rotation_scale[0][0] * p.x + m.rotation_scale[0][1] * p.y + m.translation[0],
          m.rotation_scale[1][0] * p.x + m.rotation_scale[1][1] * p.y + m.translation[1]};
}

TEST(SvgTransformationTest, RotatesScalesAndMovesAboutTheCentre) {
  // A 20 × 20 element at scale 2: the centre is (20, 20) in device pixels.
  const Point<Pixels> center{px(10), px(10)};
  auto rotated = Transformation::rotated(std::numbers::pi_v<float> / 2).into_matrix(center, 2.0f);
  Point<float> corner = apply(rotated, {0, 0});
  EXPECT_NEAR(corner.x, 40, 1e-4);
  EXPECT_NEAR(corner.y, 0, 1e-4);
  Point<float> fixed = apply(rotated, {20, 20});
  EXPECT_NEAR(fixed.x, 20, 1e-4);
  EXPECT_NEAR(fixed.y, 20, 1e-4);

  auto moved = Transformation::translated({px(3), px(0)}).into_matrix(center, 2.0f);
  EXPECT_EQ(apply(moved, {5, 7}).x, 11);
  EXPECT_EQ(apply(moved, {5, 7}).y, 7);

  auto mirrored = Transformation::scaled({-1, 1}).into_matrix(center, 1.0f);
  EXPECT_EQ(apply(mirrored, {0, 5}).x, 20);
  EXPECT_EQ(apply(mirrored, {0, 5}).y, 5);
  EXPECT_EQ(apply(mirrored, {10, 3}).x, 10);
}

constexpr std::string_view kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>)";

class OneIcon final : public AssetSource {
 public:
  util::Result<std::optional<AssetBytes>> load(std::string_view path) const override {
    if (path != "icons/square.svg") return std::nullopt;
    return AssetBytes::borrowed(std::span(reinterpret_cast<const uint8_t*>(kSquare.data()), kSquare.size()));
  }
  util::Result<std::vector<SharedString>> list(std::string_view) const override { return std::vector<SharedString>{}; }
};

TEST(SvgTest, PaintsInTheTextColourAndNothingWithoutOne) {
  WindowFixture f;
  f.update([](App& app) { app.set_asset_source(std::make_shared<OneIcon>()); });
  const Hsla red = rgb(0xff0000);
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root;
    root.child(svg().path("icons/square.svg").size(px(16)).text_color(red));
    root.child(svg().path("icons/square.svg").size(px(16)));
    root.child(svg().path("icons/missing.svg").size(px(16)).text_color(red));
    root.child(svg()
                   .path("icons/square.svg")
                   .size(px(16))
                   .text_color(red)
                   .with_transformation(Transformation::translated({px(3), px(0)})));
    return into_any_element(std::move(root));
  });
  TestWindow& window = f.test_window(handle);
  window.request_frame();
  const auto& sprites = window.last_scene().primitives<MonochromeSprite>();
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].color, red);
  EXPECT_EQ(sprites[0].tile, sprites[1].tile);
  EXPECT_EQ(sprites[1].transformation.translation[0], 3.0f * window.scale);
}

TEST(SvgTest, ExternalFilesLoadInTheBackgroundAndMissingOnesDrawNothing) {
  util::testing::TempDir dir;
  const std::string icon = (dir.path() / "square.svg").string();
  ASSERT_TRUE(util::fs::write_atomic(icon, std::string(kSquare)));
  WindowFixture f;
  const Hsla blue = rgb(0x0000ff);
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root;
    root.child(svg().external_path(SharedString(icon)).size(px(16)).text_color(blue));
    root.child(svg().external_path(SharedString((dir.path() / "none.svg").string())).size(px(16)).text_color(blue));
    return into_any_element(std::move(root));
  });
  TestWindow& window = f.test_window(handle);
  window.request_frame();
  EXPECT_TRUE(window.last_scene().primitives<MonochromeSprite>().empty());
  f.run_until_parked();
  window.request_frame();
  const auto& sprites = window.last_scene().primitives<MonochromeSprite>();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].color, blue);
}

TEST(SvgTest, ClickAndHoverListenersFire) {
  duve::testing::expect_click_and_hover([](auto on_click, auto on_hover) {
    return into_any_element(svg().size(px(40)).id("icon").on_click(std::move(on_click)).on_hover(std::move(on_hover)));
  });
}

}  // namespace
}  // namespace duve
