// Finishing a scene sorts sprites by order, then by tile, stably, whatever
// the tile ids look like.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "duve/scene.h"

namespace duve {
namespace {

Bounds<ScaledPixels> rect(float x, float y, float w, float h) {
  return {{scaled_px(x), scaled_px(y)}, {scaled_px(w), scaled_px(h)}};
}

TEST(SceneSort, SpritesByOrderThenTileStably) {
  // Tiles differing in low, middle and high bits, repeated, so that equal
  // tiles must keep their paint sequence (told apart by their colour).
  const std::vector<TileId> tiles{5, 70000, 3, 5, 4'000'000'000u, 2048, 70000, 3, 2047, 5};
  Scene scene;
  std::vector<std::tuple<DrawOrder, TileId, float>> expected;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < tiles.size(); ++i) {
      MonochromeSprite s;
      // Disjoint within a pass; the second pass lies over the first.
      s.bounds = rect(20.0f * static_cast<float>(i), 0, 10, 10);
      s.content_mask.bounds = rect(0, 0, 1000, 1000);
      s.tile.tile_id = tiles[i];
      s.color.h = static_cast<float>(pass * 100 + static_cast<int>(i));
      scene.insert_primitive(s);
      expected.emplace_back(pass + 1, tiles[i], s.color.h);
    }
  }
  scene.finish();

  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  std::vector<std::tuple<DrawOrder, TileId, float>> sorted;
  for (const MonochromeSprite& s : scene.primitives<MonochromeSprite>()) {
    sorted.emplace_back(s.order, s.tile.tile_id, s.color.h);
  }
  EXPECT_EQ(sorted, expected);
}

}  // namespace
}  // namespace duve
