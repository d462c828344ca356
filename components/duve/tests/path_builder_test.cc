#include "duve/path_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace duve {
namespace {

struct P {
  double x, y;
};

Point<Pixels> pt(double x, double y) { return {px(static_cast<float>(x)), px(static_cast<float>(y))}; }

P at(const Path<Pixels>& path, size_t i) {
  return {path.vertices[i].xy_position.x.value, path.vertices[i].xy_position.y.value};
}

double signed_area(P a, P b, P c) { return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0; }

double total_area(const Path<Pixels>& path) {
  double area = 0.0;
  for (size_t i = 0; i + 2 < path.vertices.size(); i += 3) area += signed_area(at(path, i), at(path, i + 1), at(path, i + 2));
  return area;
}

// How many triangles cover the point strictly inside.
int coverage(const Path<Pixels>& path, P p) {
  int count = 0;
  for (size_t i = 0; i + 2 < path.vertices.size(); i += 3) {
    P a = at(path, i), b = at(path, i + 1), c = at(path, i + 2);
    double d1 = signed_area(a, b, p), d2 = signed_area(b, c, p), d3 = signed_area(c, a, p);
    if (d1 > 1e-9 && d2 > 1e-9 && d3 > 1e-9) ++count;
  }
  return count;
}

// Even-odd rule by ray casting.
bool inside_even_odd(const std::vector<P>& polygon, P p) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const P& a = polygon[i];
    const P& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

double distance_to_outline(const std::vector<P>& polygon, P p) {
  double best = INFINITY;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    P a = polygon[j], b = polygon[i];
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
  }
  return best;
}

void expect_counter_clockwise(const Path<Pixels>& path) {
  for (size_t i = 0; i + 2 < path.vertices.size(); i += 3) {
    ASSERT_GT(signed_area(at(path, i), at(path, i + 1), at(path, i + 2)), 0.0) << "triangle " << i / 3;
  }
}

Path<Pixels> fill_polygon(const std::vector<P>& polygon) {
  PathBuilder builder = PathBuilder::fill();
  builder.move_to(pt(polygon[0].x, polygon[0].y));
  for (size_t i = 1; i < polygon.size(); ++i) builder.line_to(pt(polygon[i].x, polygon[i].y));
  auto path = std::move(builder).build();
  EXPECT_TRUE(path) << path.error().to_string();
  return path ? std::move(*path) : Path<Pixels>{};
}

// Every sample point away from the outline is covered exactly as the
// even-odd rule says: once inside, never outside, never twice.
void expect_even_odd_coverage(const Path<Pixels>& path, const std::vector<P>& polygon, double step) {
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (P p : polygon) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  int checked = 0;
  // Offsets keep the samples off slab boundaries and vertex rows.
  for (double y = min_y - 1.0123; y <= max_y + 1; y += step) {
    for (double x = min_x - 1.0371; x <= max_x + 1; x += step) {
      P p{x, y};
      if (distance_to_outline(polygon, p) < 1e-3) continue;
      ASSERT_EQ(coverage(path, p), inside_even_odd(polygon, p) ? 1 : 0) << x << "," << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(PathBuilderFill, EmptyBuilderGivesAnEmptyPath) {
  auto path = PathBuilder::fill().build();
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->vertices.empty());
  EXPECT_EQ(path->start, pt(0, 0));
}

TEST(PathBuilderFill, SelfCrossingStarLeavesItsCentreEmpty) {
  std::vector<P> star;
  for (int i = 0; i < 5; ++i) {
    double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    star.push_back({100 + 50 * std::cos(a), 100 + 50 * std::sin(a)});
  }
  Path<Pixels> path = fill_polygon(star);
  expect_counter_clockwise(path);
  EXPECT_EQ(coverage(path, {100, 100}), 0);
  EXPECT_EQ(coverage(path, {100, 55}), 1);  // inside the top spike

  // Five spikes: each a triangle of an outer point and two inner crossings.
  double inner = 50 * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
  double spikes = 0;
  for (int i = 0; i < 5; ++i) {
    double a = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 5;
    P tip{50 * std::cos(a), 50 * std::sin(a)};
    P left{inner * std::cos(a - std::numbers::pi / 5), inner * std::sin(a - std::numbers::pi / 5)};
    P right{inner * std::cos(a + std::numbers::pi / 5), inner * std::sin(a + std::numbers::pi / 5)};
    spikes += std::fabs(signed_area(tip, left, right));
  }
  EXPECT_NEAR(total_area(path), spikes, 1e-2);
  expect_even_odd_coverage(path, star, 1.7);
}

TEST(PathBuilderFill, RandomSelfIntersectingPolygonsFollowEvenOdd) {
  uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1664525 + 1013904223;
    return static_cast<double>(seed >> 8) / static_cast<double>(1 << 24);
  };
  for (int round = 0; round < 6; ++round) {
    std::vector<P> polygon;
    for (int i = 0; i < 9; ++i) polygon.push_back({std::round(next() * 600) / 10, std::round(next() * 600) / 10});
    SCOPED_TRACE(round);
    Path<Pixels> path = fill_polygon(polygon);
    expect_counter_clockwise(path);
    expect_even_odd_coverage(path, polygon, 1.3);
  }
}

TEST(PathBuilderFill, HoleBySecondSubPathAndOpenSubPathsAreClosed) {
  PathBuilder builder = PathBuilder::fill();
  builder.move_to(pt(0, 0)).line_to(pt(40, 0)).line_to(pt(40, 40)).line_to(pt(0, 40));  // left open
  builder.move_to(pt(10, 10)).line_to(pt(30, 10)).line_to(pt(30, 30)).line_to(pt(10, 30)).close();
  auto path = std::move(builder).build();
  ASSERT_TRUE(path);
  EXPECT_NEAR(total_area(*path), 1600 - 400, 1e-3);
  EXPECT_EQ(coverage(*path, {20, 20}), 0);
  EXPECT_EQ(coverage(*path, {4, 20}), 1);
}

TEST(PathBuilderFill, ArcsMakeACircleWithinTolerance) {
  auto path = PathBuilder::fill()
                  .move_to(pt(0, 50))
                  .arc_to(pt(50, 50), 0, false, true, pt(100, 50))
                  .arc_to(pt(50, 50), 0, false, true, pt(0, 50))
                  .build();
  ASSERT_TRUE(path);
  EXPECT_NEAR(total_area(*path), std::numbers::pi * 2500, std::numbers::pi * 100 * 0.2);
  for (const auto& v : path->vertices) {
    double r = std::hypot(v.xy_position.x.value - 50, v.xy_position.y.value - 50);
    EXPECT_LE(r, 50.05);
    EXPECT_GE(r, 49.85);
  }
  // Sweep on: from (0, 50) to (100, 50) the first half goes through y = 0.
  EXPECT_NEAR(path->bounds.origin.y.value, 0, 1e-3);
}

TEST(PathBuilderFill, ZeroRadiiDrawAStraightLine) {
  auto path = PathBuilder::fill()
                  .move_to(pt(0, 0))
                  .arc_to(pt(0, 0), 0, false, true, pt(10, 0))
                  .line_to(pt(10, 10))
                  .build();
  ASSERT_TRUE(path);
  EXPECT_NEAR(total_area(*path), 50, 1e-4);
}

TEST(PathBuilderFill, TranslateAppliesAfterEarlierTranslations) {
  auto path = PathBuilder::fill()
                  .move_to(pt(0, 0))
                  .line_to(pt(10, 0))
                  .line_to(pt(0, 10))
                  .translate(pt(5, 0))
                  .translate(pt(0, 7))
                  .build();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->bounds, (Bounds<Pixels>{pt(5, 7), {px(10), px(10)}}));
}

TEST(PathBuilderFill, TooManyVerticesIsAnError) {
  PathBuilder builder = PathBuilder::fill();
  builder.move_to(pt(0, 0));
  for (int i = 0; i < 70000; ++i) builder.line_to(pt(i * 0.01, (i % 2) * 5.0));
  auto path = std::move(builder).build();
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().to_string(), "path needs more than 65536 vertices");
}

TEST(PathBuilderFill, NonFiniteCoordinatesAreAnError) {
  auto path = PathBuilder::fill().move_to(pt(0, 0)).line_to(pt(INFINITY, 0)).line_to(pt(0, 5)).build();
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().to_string(), "path has a non-finite coordinate");
}

TEST(PathBuilderStroke, OpenLineHasButtCapsAndNoClosingSegment) {
  auto path = PathBuilder::stroke(px(2)).move_to(pt(0, 0)).line_to(pt(30, 0)).line_to(pt(30, 40)).build();
  ASSERT_TRUE(path);
  expect_counter_clockwise(*path);
  // Butt caps: nothing beyond the end points along the line.
  EXPECT_NEAR(path->bounds.origin.x.value, 0, 1e-5);
  EXPECT_NEAR(path->bounds.bottom_right().y.value, 40, 1e-5);
  // Two pieces and a mitred corner, no overlap: 30 x 2 + 40 x 2 (the corner
  // square counted once: outer half from the miter, inner half from the pieces).
  EXPECT_NEAR(total_area(*path), 30 * 2 + 40 * 2, 1e-3);
  // The miter reaches the outer corner; no closing segment back to the start.
  EXPECT_EQ(coverage(*path, {30.9, -0.9}), 1);
  EXPECT_EQ(coverage(*path, {15, 20}), 0);
}

TEST(PathBuilderStroke, ClosedSquareHasMiterJoinsEverywhere) {
  auto path = PathBuilder::stroke(px(4))
                  .move_to(pt(0, 0))
                  .line_to(pt(20, 0))
                  .line_to(pt(20, 20))
                  .line_to(pt(0, 20))
                  .close()
                  .build();
  ASSERT_TRUE(path);
  expect_counter_clockwise(*path);
  EXPECT_NEAR(total_area(*path), 24.0 * 24 - 16.0 * 16, 1e-3);
  EXPECT_EQ(path->bounds, (Bounds<Pixels>{pt(-2, -2), {px(24), px(24)}}));
  EXPECT_EQ(coverage(*path, {-1.5, -1.5}), 1);
  EXPECT_EQ(coverage(*path, {21.5, 21.5}), 1);
}

TEST(PathBuilderStroke, SharpCornersBeyondTheMiterLimitAreBevelled) {
  // A 20 degree corner: a miter would reach 1 / sin(10°) ≈ 5.8 half widths.
  double a = 20 * std::numbers::pi / 180;
  auto sharp = PathBuilder::stroke(px(2))
                   .move_to(pt(100, 0))
                   .line_to(pt(0, 0))
                   .line_to(pt(100 * std::cos(a), 100 * std::sin(a)))
                   .build();
  ASSERT_TRUE(sharp);
  EXPECT_GT(sharp->bounds.origin.x.value, -1.01);
  // A 90 degree corner (ratio √2) keeps its miter.
  auto square = PathBuilder::stroke(px(2)).move_to(pt(10, 0)).line_to(pt(0, 0)).line_to(pt(0, 10)).build();
  ASSERT_TRUE(square);
  EXPECT_EQ(square->bounds.origin, pt(-1, -1));
}

TEST(PathBuilderStroke, LineToFirstOnlySetsTheStart) {
  auto path = PathBuilder::stroke(px(1)).line_to(pt(5, 5)).line_to(pt(15, 5)).build();
  ASSERT_TRUE(path);
  EXPECT_NEAR(total_area(*path), 10, 1e-4);
  EXPECT_EQ(path->bounds, (Bounds<Pixels>{pt(5, 4.5), {px(10), px(1)}}));
}

// The stretches a dashed horizontal line at y = 0 covers, sampled every 0.25.
std::vector<std::pair<double, double>> covered_stretches(const Path<Pixels>& path, double length) {
  std::vector<std::pair<double, double>> out;
  bool inside = false;
  for (double x = 0.125; x < length; x += 0.25) {
    bool covered = coverage(path, {x, 0.1}) == 1;
    if (covered && !inside) out.push_back({x - 0.125, x + 0.125});
    if (covered) out.back().second = x + 0.125;
    inside = covered;
  }
  return out;
}

TEST(PathBuilderDash, PatternCutsTheLine) {
  struct Case {
    std::vector<Pixels> pattern;
    double length;
    std::vector<std::pair<double, double>> drawn;
  };
  const Case cases[] = {
      {{px(10), px(5)}, 32, {{0, 10}, {15, 25}, {30, 32}}},
      // An odd pattern repeats with the roles swapped.
      {{px(10)}, 35, {{0, 10}, {20, 30}}},
      // Negative lengths count as zero.
      {{px(4), px(-1), px(0), px(6)}, 20, {{0, 4}, {10, 14}}},
      // No positive length: not dashed at all.
      {{px(0), px(-3)}, 12, {{0, 12}}},
      {{}, 12, {{0, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    auto path = PathBuilder::stroke(px(2))
                    .move_to(pt(0, 0))
                    .line_to(pt(c.length, 0))
                    .dash_array(c.pattern)
                    .build();
    ASSERT_TRUE(path);
    expect_counter_clockwise(*path);
    EXPECT_EQ(covered_stretches(*path, c.length), c.drawn);
    double drawn = 0;
    for (auto [from, to] : c.drawn) drawn += to - from;
    EXPECT_NEAR(total_area(*path), drawn * 2, 1e-3);
  }
}

TEST(PathBuilderDash, ZeroLengthPathDrawsNothing) {
  std::vector<Pixels> pattern = {px(3), px(2)};
  auto path = PathBuilder::stroke(px(2)).move_to(pt(5, 5)).line_to(pt(5, 5)).dash_array(pattern).build();
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->vertices.empty());
}

TEST(PathBuilderDash, DashedCircleFollowsTheCurve) {
  std::vector<Pixels> pattern = {px(6), px(4)};
  auto path = PathBuilder::stroke(px(1))
                  .move_to(pt(100, 50))
                  .arc_to(pt(50, 50), 0, false, true, pt(0, 50))
                  .arc_to(pt(50, 50), 0, false, true, pt(100, 50))
                  .dash_array(pattern)
                  .build();
  ASSERT_TRUE(path);
  expect_counter_clockwise(*path);
  double circumference = 2 * std::numbers::pi * 50;
  double full = std::floor(circumference / 10);
  double drawn = full * 6 + std::min(6.0, circumference - full * 10);
  EXPECT_NEAR(total_area(*path), drawn * 1, drawn * 0.01);
  for (const auto& v : path->vertices) {
    double r = std::hypot(v.xy_position.x.value - 50, v.xy_position.y.value - 50);
    EXPECT_NEAR(r, 50, 0.6);
  }
}

TEST(PathBuilderDash, TooManyDashesIsAnError) {
  std::vector<Pixels> pattern = {px(0.5f), px(0.5f)};
  auto path = PathBuilder::stroke(px(1)).move_to(pt(0, 0)).line_to(pt(100000, 0)).dash_array(pattern).build();
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().to_string(), "path needs more than 65536 vertices");
}

TEST(PathBuilderOutput, TrianglesCarryShaderCoordinatesAndStartAtTheFirstVertex) {
  auto path = PathBuilder::fill().move_to(pt(0, 0)).line_to(pt(4, 0)).line_to(pt(0, 4)).build();
  ASSERT_TRUE(path);
  ASSERT_EQ(path->vertices.size(), 3u);
  for (const auto& v : path->vertices) {
    EXPECT_EQ(v.st_position, (Point<float>{0, 1}));
    EXPECT_EQ(v.content_mask, ContentMask<Pixels>{});
  }
  EXPECT_EQ(path->content_mask, ContentMask<Pixels>{});
  EXPECT_EQ(path->bounds, (Bounds<Pixels>{pt(0, 0), {px(4), px(4)}}));
}

}  // namespace
}  // namespace duve
