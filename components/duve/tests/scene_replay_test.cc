// Replaying a cached range moves its orders as one block: these tests pin
// down that the block lands above what it covers, keeps its own stacking,
// and that whatever is painted after it still lands on top.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "duve/scene.h"

namespace duve {
namespace {

Bounds<ScaledPixels> rect(float x, float y, float w, float h) {
  return {{scaled_px(x), scaled_px(y)}, {scaled_px(w), scaled_px(h)}};
}

const ContentMask<ScaledPixels> kWholeWindow{rect(-100, -100, 2000, 2000)};

Quad quad(Bounds<ScaledPixels> bounds) {
  Quad q;
  q.bounds = bounds;
  q.content_mask = kWholeWindow;
  return q;
}

std::vector<DrawOrder> quad_orders(const Scene& scene) {
  std::vector<DrawOrder> orders;
  for (const Quad& q : scene.primitives<Quad>()) orders.push_back(q.order);
  return orders;
}

TEST(SceneReplayBlock, LandsAboveWhatItCoversAndBelowWhatFollows) {
  Scene previous;
  previous.insert_primitive(quad(rect(0, 0, 40, 40)));  // 1
  size_t start = previous.paint_operation_count();
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));   // 2
  previous.insert_primitive(quad(rect(5, 5, 10, 10)));   // 3
  previous.insert_primitive(quad(rect(30, 0, 5, 5)));    // 2
  size_t end = previous.paint_operation_count();

  Scene next;
  next.insert_primitive(quad(rect(0, 0, 10, 10)));  // 1
  next.insert_primitive(quad(rect(0, 0, 10, 10)));  // 2
  next.replay({start, end}, previous);
  EXPECT_EQ(quad_orders(next), (std::vector<DrawOrder>{1, 2, 3, 4, 3}));
  EXPECT_EQ(next.paint_operation_count(), 5u);

  // Anything painted later over the block goes above all of it.
  next.insert_primitive(quad(rect(6, 6, 1, 1)));
  EXPECT_EQ(next.primitives<Quad>().back().order, 5u);
  // Away from the block, nothing changes.
  next.insert_primitive(quad(rect(500, 500, 1, 1)));
  EXPECT_EQ(next.primitives<Quad>().back().order, 1u);
}

TEST(SceneReplayBlock, MovesDownWhenLessIsBelowIt) {
  Scene previous;
  for (int i = 0; i < 5; ++i) previous.insert_primitive(quad(rect(0, 0, 10, 10)));  // 1 … 5
  size_t start = previous.paint_operation_count();
  previous.insert_primitive(quad(rect(0, 0, 4, 4)));  // 6
  previous.push_layer(rect(2, 2, 4, 4));              // 7
  previous.insert_primitive(quad(rect(2, 2, 1, 1)));  // 7, the layer's
  previous.insert_primitive(quad(rect(3, 3, 1, 1)));  // 7
  previous.pop_layer();
  size_t end = previous.paint_operation_count();

  Scene next;
  next.replay({start, end}, previous);
  EXPECT_EQ(quad_orders(next), (std::vector<DrawOrder>{1, 2, 2}));
  const auto& start_op = std::get<LayerStart>(next.paint_operations()[1]);
  EXPECT_EQ(start_op.order, 2u);
  // The layer was closed within the range: a new primitive takes a tree order.
  next.insert_primitive(quad(rect(3, 3, 1, 1)));
  EXPECT_EQ(next.primitives<Quad>().back().order, 3u);
}

TEST(SceneReplayBlock, InsideAnOpenLayerTakesTheLayersOrder) {
  Scene previous;
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));

  Scene next;
  next.insert_primitive(quad(rect(0, 0, 10, 10)));
  next.push_layer(rect(0, 0, 20, 20));  // 2
  next.replay({0, 2}, previous);
  next.pop_layer();
  EXPECT_EQ(quad_orders(next), (std::vector<DrawOrder>{1, 2, 2}));
}

TEST(SceneReplayBlock, PathsGetTheirNewIndex) {
  Path<ScaledPixels> path = Path<ScaledPixels>::at({scaled_px(0), scaled_px(0)});
  path.push_triangle({Point<ScaledPixels>{scaled_px(0), scaled_px(0)}, {scaled_px(8), scaled_px(0)},
                      {scaled_px(0), scaled_px(8)}},
                     {Point<float>{0, 1}, {0, 1}, {0, 1}});
  path.content_mask = kWholeWindow;
  Scene previous;
  previous.insert_primitive(path);

  Scene next;
  next.insert_primitive(path);
  next.insert_primitive(path);
  next.replay({0, 1}, previous);
  const auto& paths = next.primitives<Path<ScaledPixels>>();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[2].id, 2u);
  EXPECT_EQ(paths[2].order, 3u);
  EXPECT_EQ(paths[2].vertices.size(), 3u);
}

// Builds scenes of random quads and layers, replays random view-sized runs
// of them after random fresh paint, again and again, and checks the rule the
// renderer relies on: of two overlapping primitives, the one painted later
// has the higher order, unless one layer holds both.
TEST(SceneReplayBlock, OverlappingPrimitivesStayInPaintOrder) {
  uint32_t seed = 2024;
  auto next_int = [&](uint32_t bound) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % bound;
  };
  auto random_rect = [&] {
    return rect(static_cast<float>(next_int(300)), static_cast<float>(next_int(300)),
                static_cast<float>(next_int(60) + 1), static_cast<float>(next_int(60) + 1));
  };
  // One view's paint: a few quads, sometimes a layer of a few more.
  auto paint_view = [&](Scene& scene) {
    for (uint32_t i = next_int(4); i-- > 0;) scene.insert_primitive(quad(random_rect()));
    if (next_int(3) == 0) {
      Bounds<ScaledPixels> layer = random_rect();
      scene.push_layer(layer);
      for (uint32_t i = next_int(3); i-- > 0;) {
        scene.insert_primitive(quad({layer.origin, {layer.size.width / 2, layer.size.height / 2}}));
      }
      scene.pop_layer();
    }
  };

  Scene scenes[2];
  std::vector<PaintOperationRange> views;
  for (int i = 0; i < 30; ++i) {
    size_t start = scenes[0].paint_operation_count();
    paint_view(scenes[0]);
    views.push_back({start, scenes[0].paint_operation_count()});
  }
  for (int frame = 1; frame < 12; ++frame) {
    Scene& previous = scenes[(frame + 1) % 2];
    Scene& scene = scenes[frame % 2];
    scene.clear();
    for (PaintOperationRange& view : views) {
      size_t start = scene.paint_operation_count();
      if (next_int(3) == 0) {
        paint_view(scene);
      } else {
        scene.replay(view, previous);
      }
      view = {start, scene.paint_operation_count()};
    }

    struct Painted {
      Bounds<ScaledPixels> bounds;
      DrawOrder order;
      int layer;
    };
    std::vector<Painted> painted;
    int layer = -1, layers = 0;
    for (const PaintOperation& op : scene.paint_operations()) {
      if (const auto* primitive = std::get_if<Primitive>(&op)) {
        const Quad& q = std::get<Quad>(*primitive);
        painted.push_back({q.bounds.intersect(q.content_mask.bounds), q.order, layer});
      } else if (std::holds_alternative<LayerStart>(op)) {
        layer = layers++;
      } else {
        layer = -1;
      }
    }
    for (size_t j = 0; j < painted.size(); ++j) {
      for (size_t i = 0; i < j; ++i) {
        if (painted[i].bounds.intersect(painted[j].bounds).is_empty()) continue;
        if (painted[i].layer >= 0 && painted[i].layer == painted[j].layer) {
          EXPECT_EQ(painted[i].order, painted[j].order) << "frame " << frame << ", " << i << " and " << j;
        } else {
          EXPECT_LT(painted[i].order, painted[j].order) << "frame " << frame << ", " << i << " and " << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace duve
