#include "duve/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace duve {
namespace {

Bounds<ScaledPixels> rect(float x, float y, float w, float h) {
  return {{scaled_px(x), scaled_px(y)}, {scaled_px(w), scaled_px(h)}};
}

const ContentMask<ScaledPixels> kWholeWindow{rect(0, 0, 1000, 1000)};

Quad quad(Bounds<ScaledPixels> bounds, ContentMask<ScaledPixels> mask = kWholeWindow) {
  Quad q;
  q.bounds = bounds;
  q.content_mask = mask;
  return q;
}

Shadow shadow(Bounds<ScaledPixels> bounds) {
  Shadow s;
  s.bounds = bounds;
  s.content_mask = kWholeWindow;
  return s;
}

MonochromeSprite sprite(Bounds<ScaledPixels> bounds, uint32_t texture, TileId tile) {
  MonochromeSprite s;
  s.bounds = bounds;
  s.content_mask = kWholeWindow;
  s.tile.texture_id = {texture, AtlasTextureKind::Monochrome};
  s.tile.tile_id = tile;
  return s;
}

// Consumes the next draw order of everything overlapping `bounds`.
void skip_order(Scene& scene, Bounds<ScaledPixels> bounds) {
  scene.push_layer(bounds);
  scene.pop_layer();
}

struct BatchSummary {
  size_t kind;
  std::vector<DrawOrder> orders;
  uint32_t texture = 0;
  bool operator==(const BatchSummary&) const = default;
};

std::ostream& operator<<(std::ostream& os, const BatchSummary& b) {
  os << "kind " << b.kind << " texture " << b.texture << " orders";
  for (DrawOrder o : b.orders) os << ' ' << o;
  return os;
}

std::vector<BatchSummary> summarize(const Scene& scene) {
  std::vector<BatchSummary> out;
  BatchIterator it = scene.batches();
  while (auto batch = it.next()) {
    BatchSummary summary{batch->index(), {}};
    std::visit(
        [&](const auto& b) {
          if constexpr (requires { b.sprites; }) {
            summary.texture = b.texture_id.index;
            for (const auto& p : b.sprites) summary.orders.push_back(p.order);
          } else {
            for (const auto& p : b) summary.orders.push_back(p.order);
          }
        },
        *batch);
    out.push_back(summary);
  }
  return out;
}

constexpr size_t kind(PrimitiveKind k) { return static_cast<size_t>(k); }
constexpr size_t kShadow = kind(PrimitiveKind::Shadow), kQuad = kind(PrimitiveKind::Quad),
                 kPath = kind(PrimitiveKind::Path), kMono = kind(PrimitiveKind::MonochromeSprite),
                 kHole = kind(PrimitiveKind::TransparentHole);
static_assert(kHole + 1 == kPrimitiveKindCount);

TEST(SceneInsert, ClippedAwayPrimitivesTakeNoDrawOrder) {
  Scene scene;
  ContentMask<ScaledPixels> mask{rect(0, 0, 10, 10)};
  scene.insert_primitive(quad(rect(20, 20, 5, 5), mask));  // outside
  scene.insert_primitive(quad(rect(10, 0, 5, 5), mask));   // touches the right edge only
  scene.insert_primitive(quad(rect(0, 0, 5, 0), mask));    // zero height
  EXPECT_TRUE(scene.primitives<Quad>().empty());
  EXPECT_EQ(scene.paint_operation_count(), 0u);

  scene.insert_primitive(quad(rect(0, 0, 5, 5), mask));
  ASSERT_EQ(scene.primitives<Quad>().size(), 1u);
  EXPECT_EQ(scene.primitives<Quad>()[0].order, 1u);
  EXPECT_EQ(scene.paint_operation_count(), 1u);
}

TEST(SceneInsert, OrdersFollowOverlapAndLayers) {
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.insert_primitive(quad(rect(5, 5, 10, 10)));    // overlaps the first
  scene.insert_primitive(quad(rect(100, 0, 10, 10)));  // overlaps nothing
  scene.push_layer(rect(0, 0, 1000, 1000));            // order 3
  scene.insert_primitive(shadow(rect(500, 500, 1, 1)));
  scene.insert_primitive(quad(rect(0, 0, 1, 1)));
  scene.pop_layer();
  scene.insert_primitive(quad(rect(900, 900, 1, 1)));  // overlaps the layer

  std::vector<DrawOrder> orders;
  for (const Quad& q : scene.primitives<Quad>()) orders.push_back(q.order);
  EXPECT_EQ(orders, (std::vector<DrawOrder>{1, 2, 1, 3, 4}));
  EXPECT_EQ(scene.primitives<Shadow>()[0].order, 3u);
  // Five quads, a shadow, a layer start and a layer end.
  EXPECT_EQ(scene.paint_operation_count(), 8u);
}

TEST(SceneBatches, EqualOrdersComeOutInKindOrder) {
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.insert_primitive(shadow(rect(20, 0, 10, 10)));
  scene.finish();
  EXPECT_EQ(summarize(scene), (std::vector<BatchSummary>{{kShadow, {1}}, {kQuad, {1}}}));
}

TEST(SceneBatches, LowerOrderFirstWhateverTheKind) {
  Scene scene;
  Bounds<ScaledPixels> r = rect(0, 0, 10, 10);
  skip_order(scene, r);
  skip_order(scene, r);
  scene.insert_primitive(quad(r));  // 3
  skip_order(scene, r);
  scene.insert_primitive(shadow(r));  // 5
  scene.finish();
  EXPECT_EQ(summarize(scene), (std::vector<BatchSummary>{{kQuad, {3}}, {kShadow, {5}}}));
}

TEST(SceneBatches, AnotherKindInBetweenSplitsABatch) {
  Scene scene;
  Bounds<ScaledPixels> r = rect(0, 0, 10, 10);
  scene.insert_primitive(quad(r));  // 1
  scene.insert_primitive(quad(r));  // 2
  skip_order(scene, r);
  skip_order(scene, r);
  scene.insert_primitive(sprite(r, 7, 1));  // 5
  skip_order(scene, r);
  skip_order(scene, r);
  skip_order(scene, r);
  scene.insert_primitive(quad(r));  // 9
  scene.finish();
  EXPECT_EQ(summarize(scene),
            (std::vector<BatchSummary>{{kQuad, {1, 2}}, {kMono, {5}, 7}, {kQuad, {9}}}));
}

TEST(SceneBatches, SpritesSplitAtTextureChanges) {
  Scene scene;
  // Disjoint sprites at order 1; sorted by tile they are on textures A, A, B.
  scene.insert_primitive(sprite(rect(40, 0, 10, 10), 2, 30));
  scene.insert_primitive(sprite(rect(0, 0, 10, 10), 1, 10));
  scene.insert_primitive(sprite(rect(20, 0, 10, 10), 1, 20));
  // Over the first one: order 2, texture A again.
  scene.insert_primitive(sprite(rect(0, 0, 10, 10), 1, 5));
  scene.finish();

  const auto& sprites = scene.primitives<MonochromeSprite>();
  ASSERT_EQ(sprites.size(), 4u);
  EXPECT_EQ(sprites[0].tile.tile_id, 10u);
  EXPECT_EQ(sprites[3].tile.tile_id, 5u);
  EXPECT_EQ(summarize(scene),
            (std::vector<BatchSummary>{{kMono, {1, 1}, 1}, {kMono, {1}, 2}, {kMono, {2}, 1}}));
}

TEST(SceneBatches, EmptySceneAndHolesOnly) {
  Scene scene;
  scene.finish();
  EXPECT_TRUE(summarize(scene).empty());

  Bounds<ScaledPixels> r = rect(0, 0, 10, 10);
  for (int i = 0; i < 3; ++i) {
    TransparentHole hole;
    hole.bounds = r;
    hole.content_mask = kWholeWindow;
    scene.insert_primitive(hole);
  }
  scene.finish();
  EXPECT_EQ(summarize(scene), (std::vector<BatchSummary>{{kHole, {1, 2, 3}}}));
}

TEST(SceneBatches, SortingIsStableWithinAnOrder) {
  Scene scene;
  for (int i = 0; i < 5; ++i) {
    Quad q = quad(rect(20.0f * static_cast<float>(4 - i), 0, 10, 10));
    q.corner_radii.top_left = scaled_px(static_cast<float>(i));
    scene.insert_primitive(q);
  }
  scene.insert_primitive(quad(rect(0, 0, 100, 10)));  // over all of them: order 2
  scene.finish();
  const auto& quads = scene.primitives<Quad>();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(quads[i].corner_radii.top_left, scaled_px(static_cast<float>(i)));
  EXPECT_EQ(quads[5].order, 2u);
}

TEST(ScenePath, PushTriangleGrowsTheBounds) {
  Path<Pixels> path = Path<Pixels>::at({px(1), px(1)});
  path.push_triangle({Point<Pixels>{px(1), px(1)}, {px(4), px(2)}, {px(2), px(5)}},
                     {Point<float>{0, 1}, {0, 1}, {0, 1}});
  EXPECT_EQ(path.bounds, (Bounds<Pixels>{{px(1), px(1)}, {px(3), px(4)}}));
  EXPECT_EQ(path.vertices.size(), 3u);
  EXPECT_EQ(path.vertices[1].content_mask, ContentMask<Pixels>{});
}

TEST(ScenePath, ScaleKeepsShaderCoordinatesAndColor) {
  Path<Pixels> path = Path<Pixels>::at({px(1), px(2)});
  path.push_triangle({Point<Pixels>{px(1), px(2)}, {px(3), px(2)}, {px(1), px(4)}},
                     {Point<float>{0.5f, 1}, {0, 1}, {0, 1}});
  path.color = solid_background(white());
  path.contour_count = 2;
  Path<ScaledPixels> scaled = path.scale(2.0f);
  EXPECT_EQ(scaled.bounds, rect(2, 4, 4, 4));
  EXPECT_EQ(scaled.start, (Point<ScaledPixels>{scaled_px(2), scaled_px(4)}));
  EXPECT_EQ(scaled.vertices[1].xy_position, (Point<ScaledPixels>{scaled_px(6), scaled_px(4)}));
  EXPECT_EQ(scaled.vertices[0].st_position, (Point<float>{0.5f, 1}));
  EXPECT_EQ(scaled.color, solid_background(white()));
  EXPECT_EQ(scaled.contour_count, 2u);
  EXPECT_EQ(scaled.vertices.capacity(), 3u);
}

TEST(ScenePath, PathsReachTheSceneWithTheirMaskAndColor) {
  Path<Pixels> path = Path<Pixels>::at({px(0), px(0)});
  path.push_triangle({Point<Pixels>{px(0), px(0)}, {px(10), px(0)}, {px(0), px(10)}},
                     {Point<float>{0, 1}, {0, 1}, {0, 1}});
  Path<Pixels> unmasked = path;

  Scene scene;
  // Without a mask the path would be clipped away entirely.
  scene.insert_primitive(unmasked.scale(2.0f));
  EXPECT_TRUE(scene.primitives<Path<ScaledPixels>>().empty());

  ContentMask<Pixels> mask{{{px(0), px(0)}, {px(100), px(100)}}};
  scene.insert_primitive(Path<Pixels>(path).for_scene(mask, solid_background(white()), 2.0f));
  scene.insert_primitive(std::move(path).for_scene(mask, solid_background(black()), 2.0f));
  const auto& paths = scene.primitives<Path<ScaledPixels>>();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].id, 0u);
  EXPECT_EQ(paths[1].id, 1u);
  EXPECT_EQ(paths[1].order, 2u);
  EXPECT_EQ(paths[1].color, solid_background(black()));
  EXPECT_EQ(paths[1].content_mask.bounds, rect(0, 0, 200, 200));
  scene.finish();
  EXPECT_EQ(summarize(scene), (std::vector<BatchSummary>{{kPath, {1, 2}}}));
}

TEST(SceneReplay, ReinsertsARangeWithFreshOrders) {
  Scene previous;
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));
  previous.push_layer(rect(0, 0, 10, 10));
  previous.insert_primitive(shadow(rect(0, 0, 5, 5)));
  previous.pop_layer();

  Scene next;
  next.insert_primitive(quad(rect(0, 0, 10, 10)));  // order 1 in the new scene
  next.replay({0, previous.paint_operation_count()}, previous);
  ASSERT_EQ(next.primitives<Quad>().size(), 2u);
  EXPECT_EQ(next.primitives<Quad>()[1].order, 2u);
  EXPECT_EQ(next.primitives<Shadow>()[0].order, 3u);
  EXPECT_EQ(next.paint_operation_count(), 5u);

  next.clear();
  EXPECT_TRUE(next.primitives<Quad>().empty());
  EXPECT_EQ(next.paint_operation_count(), 0u);
  next.insert_primitive(quad(rect(0, 0, 10, 10)));
  EXPECT_EQ(next.primitives<Quad>()[0].order, 1u);
}

TEST(BoundsTreeTest, OrdersAreOneAboveTheHighestOverlap) {
  BoundsTree tree;
  EXPECT_EQ(tree.insert(rect(0, 0, 10, 10)), 1u);    // A
  EXPECT_EQ(tree.insert(rect(20, 0, 10, 10)), 1u);   // disjoint
  EXPECT_EQ(tree.insert(rect(10, 0, 10, 10)), 1u);   // shares edges only
  EXPECT_EQ(tree.insert(rect(5, 5, 10, 10)), 2u);    // B over A and the edge one
  EXPECT_EQ(tree.insert(rect(0, 0, 2, 2)), 2u);      // C over A only
  EXPECT_EQ(tree.insert(rect(0, 0, 100, 100)), 3u);  // over everything
  tree.clear();
  EXPECT_EQ(tree.insert(rect(0, 0, 100, 100)), 1u);
}

TEST(BoundsTreeTest, ManyDisjointLeavesThenOneOverAll) {
  BoundsTree tree;
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(tree.insert(rect(static_cast<float>(i) * 10, 0, 5, 5)), 1u);
  }
  EXPECT_EQ(tree.insert(rect(183, 0, 1, 1)), 2u);  // over the 19th leaf
  EXPECT_EQ(tree.insert(rect(0, 0, 400, 5)), 3u);
  EXPECT_EQ(tree.insert(rect(72, 2, 1, 1)), 4u);
}

// Orders must match the brute-force rule whatever the insertion pattern,
// including bounds far outside the window and across many cells.
TEST(BoundsTreeTest, MatchesBruteForce) {
  BoundsTree tree;
  std::vector<std::pair<Bounds<ScaledPixels>, uint32_t>> inserted;
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245 + 12345;
    return static_cast<float>((seed >> 16) % 1000);
  };
  for (int i = 0; i < 800; ++i) {
    Bounds<ScaledPixels> b = rect(next(), next(), next() / 20 + 1, next() / 20 + 1);
    switch (i % 50) {
      case 0: b = rect(next() * 20, next() * 20 - 5000, next() * 30, 40); break;  // beyond the grid
      case 1: b = rect(-next(), -next(), next() + 1, next() + 1); break;          // negative
      case 2: b = rect(next() / 3, next() / 3, 700, 500); break;                   // many cells
      default: break;
    }
    uint32_t expected = 1;
    for (const auto& [other, order] : inserted) {
      if (!b.intersect(other).is_empty()) expected = std::max(expected, order + 1);
    }
    uint32_t order = tree.insert(b);
    ASSERT_EQ(order, expected) << i;
    inserted.push_back({b, order});
  }
}

// Small bounds packed on and across sub-cell lines: abutting boxes share no
// order, overlapping ones stack, whichever list each is filed in.
TEST(BoundsTreeTest, DenseSmallBoundsMatchBruteForce) {
  BoundsTree tree;
  std::vector<std::pair<Bounds<ScaledPixels>, uint32_t>> inserted;
  uint32_t seed = 777;
  auto next = [&](uint32_t modulo) {
    seed = seed * 1103515245 + 12345;
    return static_cast<float>((seed >> 16) % modulo);
  };
  for (int i = 0; i < 3000; ++i) {
    Bounds<ScaledPixels> b = rect(next(48) * 2, next(48) * 2, next(8) + 1, next(8) + 1);
    if (i % 97 == 0) b = rect(next(64), next(64), next(40) + 9, next(40) + 9);
    uint32_t expected = 1;
    for (const auto& [other, order] : inserted) {
      if (!b.intersect(other).is_empty()) expected = std::max(expected, order + 1);
    }
    uint32_t order = tree.insert(b);
    ASSERT_EQ(order, expected) << i;
    inserted.push_back({b, order});
  }
}

}  // namespace
}  // namespace duve
