#include "duve/elements/anchored.h"

#include <gtest/gtest.h>

#include <functional>

#include "elements/elements_fixture.h"

namespace duve::testing {
namespace {

// Where a `w` × `h` block placed by `configure` lands in an 800 × 600 window.
std::optional<Point<Pixels>> place(std::function<Anchored(Anchored)> configure, float w = 200, float h = 100) {
  WindowFixture f;
  std::optional<Point<Pixels>> placed;
  f.open([&](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    TestBox block(sized(w, h));
    block.on_prepaint = [&](Bounds<Pixels> b, Window&, App&) { placed = b.origin; };
    root.child(configure(anchored()).child(std::move(block)));
    return into_any_element(std::move(root));
  });
  return placed;
}

Point<Pixels> pt(float x, float y) { return {px(x), px(y)}; }

TEST(Anchored, KeepsTheBlockInsideTheWindow) {
  struct Case {
    const char* name;
    std::function<Anchored(Anchored)> configure;
    float width;
    Point<Pixels> expected;
  };
  std::vector<Case> cases = {
      {"fits as asked", [](Anchored a) { return std::move(a).position(pt(100, 50)).snap_to_window(); }, 200,
       pt(100, 50)},
      {"snaps back from the right edge",
       [](Anchored a) { return std::move(a).position(pt(700, 50)).snap_to_window(); }, 200, pt(600, 50)},
      {"snaps with a right margin",
       [](Anchored a) {
         return std::move(a).position(pt(700, 50)).snap_to_window_with_margin({px(0), px(8), px(0), px(0)});
       },
       200, pt(592, 50)},
      {"switches to the top-right corner",
       [](Anchored a) { return std::move(a).position(pt(700, 50)).switch_anchor(); }, 200, pt(500, 50)},
      {"bottom-right corner on the anchor",
       [](Anchored a) { return std::move(a).position(pt(300, 300)).anchor(Corner::BottomRight); }, 200,
       pt(100, 200)},
      {"switches vertically near the bottom",
       [](Anchored a) { return std::move(a).position(pt(100, 550)).switch_anchor(); }, 200, pt(100, 450)},
      {"wider than the window ends at the left margin",
       [](Anchored a) { return std::move(a).position(pt(100, 50)).snap_to_window(); }, 900, pt(0, 50)},
      {"offsets round to whole pixels, halves away from zero",
       [](Anchored a) {
         return std::move(a)
             .position(pt(100, 100))
             .offset(pt(10.5f, -3.5f))
             .position_mode(AnchoredPositionMode::Local);
       },
       200, pt(111, 97)},
      {"no anchor stays in place", [](Anchored a) { return a; }, 200, pt(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place(c.configure, c.width), c.expected);
  }
}

TEST(Anchored, WithoutChildrenNothingHappens) {
  WindowFixture f;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    Pane root(column(800, 600));
    root.child(anchored().position(pt(10, 10)));
    return into_any_element(std::move(root));
  });
  f.test_window(handle).request_frame();
  EXPECT_TRUE(f.test_window(handle).last_scene().primitives<Quad>().empty());
}

TEST(Anchored, BoundsForCornerPutsThatCornerOnThePoint) {
  Size<Pixels> size{px(20), px(10)};
  EXPECT_EQ(bounds_for_corner(Corner::TopLeft, pt(50, 50), size).origin, pt(50, 50));
  EXPECT_EQ(bounds_for_corner(Corner::TopRight, pt(50, 50), size).origin, pt(30, 50));
  EXPECT_EQ(bounds_for_corner(Corner::BottomLeft, pt(50, 50), size).origin, pt(50, 40));
  EXPECT_EQ(bounds_for_corner(Corner::BottomRight, pt(50, 50), size).origin, pt(30, 40));
}

}  // namespace
}  // namespace duve::testing
