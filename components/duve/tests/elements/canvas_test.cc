#include "duve/elements/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "elements/elements_fixture.h"

namespace duve::testing {
namespace {

const Hsla kRed{0, 1, 0.5f, 1};
const Hsla kGreen{0.33f, 1, 0.5f, 1};
const Hsla kBlue{0.66f, 1, 0.5f, 1};

std::vector<Quad> quads_in_order(const Scene& scene) {
  std::vector<Quad> quads = scene.primitives<Quad>();
  std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.order < b.order; });
  return quads;
}

TEST(Canvas, DrawingLiesOverTheBackgroundAndUnderTheBorder) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    root.child(canvas<Bounds<Pixels>>([](Bounds<Pixels> b, Window&, App&) { return b; },
                                      [](Bounds<Pixels>, Bounds<Pixels> b, Window& window, App&) {
                                        window.paint_quad(fill(b, solid_background(kGreen)));
                                      })
                   .w(px(40))
                   .h(px(30))
                   .bg(kRed)
                   .border(px(2))
                   .border_color(kBlue));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  std::vector<Quad> quads = quads_in_order(w.last_scene());
  ASSERT_EQ(quads.size(), 6u);
  EXPECT_EQ(quads[0].background.solid, kRed);
  EXPECT_EQ(quads[1].background.solid, kGreen);
  for (size_t i = 2; i < 6; ++i) {
    EXPECT_EQ(quads[i].border_color, kBlue);
    EXPECT_EQ(quads[i].border_widths.top.value, 2.0f);
  }
  // The four border bands: top, right, bottom, left.
  EXPECT_EQ(quads[2].content_mask.bounds, (Bounds<ScaledPixels>{{scaled_px(0), scaled_px(0)}, {scaled_px(40), scaled_px(2)}}));
  EXPECT_EQ(quads[5].content_mask.bounds.size.width.value, 2.0f);
}

TEST(Canvas, PaintGetsThePrepaintValueAndHiddenCanvasesStillPaint) {
  WindowFixture f;
  std::vector<Bounds<Pixels>> prepainted;
  std::vector<Bounds<Pixels>> painted_value;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    root.child(canvas<Bounds<Pixels>>(
                   [&](Bounds<Pixels> b, Window&, App&) {
                     prepainted.push_back(b);
                     return Bounds<Pixels>{b.origin, {px(1), px(2)}};
                   },
                   [&](Bounds<Pixels>, Bounds<Pixels> v, Window&, App&) { painted_value.push_back(v); })
                   .w(px(10))
                   .h(px(10))
                   .bg(kRed)
                   .invisible());
    // No size: empty bounds, both closures still run.
    root.child(canvas<int>([&](Bounds<Pixels> b, Window&, App&) {
                 prepainted.push_back(b);
                 return 7;
               },
               [&](Bounds<Pixels>, int v, Window&, App&) { painted_value.push_back({{px(v), px(v)}, {}}); }));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  ASSERT_EQ(prepainted.size(), 2u);
  EXPECT_EQ(prepainted[0].size, (Size<Pixels>{px(10), px(10)}));
  EXPECT_TRUE(prepainted[1].is_empty());
  ASSERT_EQ(painted_value.size(), 2u);
  EXPECT_EQ(painted_value[0].size, (Size<Pixels>{px(1), px(2)}));
  EXPECT_EQ(painted_value[1].origin.x, px(7));
  EXPECT_EQ(w.last_scene().primitives<Quad>().size(), 1u);
}

TEST(Canvas, DrawingOutsideItsBoundsIsClippedOnlyByTheEnclosingMask) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    Pane clip(column(100, 100));
    clip.clip = true;
    clip.child(canvas<std::monostate>([](Bounds<Pixels>, Window&, App&) { return std::monostate{}; },
                                      [](Bounds<Pixels> b, std::monostate, Window& window, App&) {
                                        window.paint_quad(fill({b.origin, {px(300), px(10)}}, solid_background(kGreen)));
                                      })
                   .w(px(10))
                   .h(px(10)));
    root.child(std::move(clip));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  const auto& quads = w.last_scene().primitives<Quad>();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].content_mask.bounds.size.width.value, 100.0f);
}

TEST(Canvas, CornerRadiiAreClampedToHalfTheShorterSide) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    root.child(canvas<int>([](Bounds<Pixels>, Window&, App&) { return 0; }, [](Bounds<Pixels>, int, Window&, App&) {})
                   .w(px(100))
                   .h(px(40))
                   .rounded(px(30))
                   .bg(kRed));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  ASSERT_EQ(w.last_scene().primitives<Quad>().size(), 1u);
  EXPECT_EQ(w.last_scene().primitives<Quad>()[0].corner_radii.top_left.value, 20.0f);
}

}  // namespace
}  // namespace duve::testing
