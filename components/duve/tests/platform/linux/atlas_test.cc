#include "platform/linux/atlas.h"

#include <gtest/gtest.h>

#include <string>

namespace duve::linux_platform {
namespace {

AtlasKey glyph(uint32_t id, bool emoji = false) {
  GlyphRenderParams params;
  params.font_id = FontId{1};
  params.glyph_id = GlyphId{id};
  params.font_size = px(14.0f);
  params.is_emoji = emoji;
  return params;
}

AtlasKey image(uint64_t id, size_t frame = 0) { return RenderImageParams{ImageId{id}, frame}; }

Size<DevicePixels> size(int32_t w, int32_t h) { return {device_px(w), device_px(h)}; }

size_t bytes_for(const AtlasKey& key, Size<DevicePixels> s) {
  return static_cast<size_t>(s.width.value) * s.height.value *
         (atlas_texture_kind(key) == AtlasTextureKind::Polychrome ? 4 : 1);
}

// Inserts the key with a blank bitmap of `s`; counts builder calls.
AtlasTile insert(GlAtlas& atlas, const AtlasKey& key, Size<DevicePixels> s, int* builds = nullptr) {
  auto tile = atlas.get_or_insert_with(key, [&]() -> AtlasBuilder::Result {
    if (builds != nullptr) ++*builds;
    return AtlasBitmap::owned(s, std::vector<uint8_t>(bytes_for(key, s)));
  });
  EXPECT_TRUE(tile.has_value()) << (tile ? "" : tile.error().to_string());
  EXPECT_TRUE(tile && tile->has_value());
  return tile && *tile ? **tile : AtlasTile{};
}

TEST(GlAtlas, SameKeyReturnsTheSameTileAndBuildsOnce) {
  GlAtlas atlas(16384);
  int builds = 0;
  AtlasTile first = insert(atlas, glyph(7), size(12, 16), &builds);
  AtlasTile second = insert(atlas, glyph(7), size(99, 99), &builds);
  EXPECT_EQ(first, second);
  EXPECT_EQ(builds, 1);
}

TEST(GlAtlas, BuilderWithoutBitmapLeavesTheAtlasUnchanged) {
  GlAtlas atlas(16384);
  int builds = 0;
  auto nothing = [&]() -> AtlasBuilder::Result {
    ++builds;
    return std::nullopt;
  };
  auto tile = atlas.get_or_insert_with(glyph(1), nothing);
  ASSERT_TRUE(tile.has_value());
  EXPECT_FALSE(tile->has_value());
  EXPECT_EQ(atlas.live_texture_count(AtlasTextureKind::Monochrome), 0u);
  ASSERT_TRUE(atlas.get_or_insert_with(glyph(1), nothing).has_value());
  EXPECT_EQ(builds, 2);
}

TEST(GlAtlas, BuilderErrorsPassThroughUnchanged) {
  GlAtlas atlas(16384);
  auto tile = atlas.get_or_insert_with(glyph(1), []() -> AtlasBuilder::Result { return util::fail("no such glyph"); });
  ASSERT_FALSE(tile.has_value());
  EXPECT_EQ(tile.error().to_string(), "no such glyph");
}

TEST(GlAtlas, BadBitmapsAreRefusedWithoutTakingSpace) {
  GlAtlas atlas(16384);
  auto short_bytes = atlas.get_or_insert_with(
      image(1), [] { return AtlasBuilder::Result(AtlasBitmap::owned(size(4, 4), std::vector<uint8_t>(16))); });
  ASSERT_FALSE(short_bytes.has_value());
  EXPECT_EQ(short_bytes.error().to_string(), "an atlas bitmap of 4x4 pixels needs 64 bytes, got 16");
  auto empty =
      atlas.get_or_insert_with(glyph(1), [] { return AtlasBuilder::Result(AtlasBitmap::owned(size(0, 3), {})); });
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(atlas.live_texture_count(AtlasTextureKind::Monochrome), 0u);
  EXPECT_EQ(atlas.live_texture_count(AtlasTextureKind::Polychrome), 0u);
}

TEST(GlAtlas, TextureSizesFollowTheLargestRequestWithinLimits) {
  GlAtlas atlas(16384);
  AtlasTile picture = insert(atlas, image(1), size(2000, 300));
  EXPECT_EQ(picture.texture_id.kind, AtlasTextureKind::Polychrome);
  EXPECT_EQ(atlas.texture_size(picture.texture_id), size(2000, 1024));
  EXPECT_EQ(picture.bounds, (Bounds<DevicePixels>{{device_px(0), device_px(0)}, size(2000, 300)}));

  AtlasTile glyph_tile = insert(atlas, glyph(3), size(20, 20));
  EXPECT_EQ(glyph_tile.texture_id.kind, AtlasTextureKind::Monochrome);
  EXPECT_EQ(atlas.texture_size(glyph_tile.texture_id), size(1024, 1024));
  EXPECT_EQ(glyph_tile.bounds.size, size(20, 20));
  EXPECT_EQ(glyph_tile.padding, 0u);

  AtlasTile emoji = insert(atlas, glyph(4, /*emoji=*/true), size(32, 32));
  EXPECT_EQ(emoji.texture_id.kind, AtlasTextureKind::Polychrome);
}

TEST(GlAtlas, TexturesNeverExceedTheContextLimit) {
  GlAtlas atlas(2048);
  AtlasTile wide = insert(atlas, image(1), size(2048, 10));
  EXPECT_EQ(atlas.texture_size(wide.texture_id), size(2048, 1024));
  auto too_wide = atlas.get_or_insert_with(image(2), [] {
    return AtlasBuilder::Result(AtlasBitmap::owned(size(3000, 10), std::vector<uint8_t>(3000 * 10 * 4)));
  });
  ASSERT_FALSE(too_wide.has_value());
  EXPECT_EQ(too_wide.error().to_string(), "failed to allocate");

  GlAtlas small(512);
  AtlasTile tile = insert(small, glyph(1), size(8, 8));
  EXPECT_EQ(small.texture_size(tile.texture_id), size(512, 512));
}

TEST(GlAtlas, FullTexturesSplitIntoNewOnes) {
  GlAtlas atlas(16384);
  // Four 512 x 512 tiles fill a 1024 x 1024 texture.
  std::vector<AtlasTile> tiles;
  for (uint64_t i = 0; i < 4; ++i) tiles.push_back(insert(atlas, image(i), size(512, 512)));
  for (const AtlasTile& t : tiles) EXPECT_EQ(t.texture_id.index, 0u);
  for (size_t a = 0; a < tiles.size(); ++a) {
    for (size_t b = a + 1; b < tiles.size(); ++b) {
      EXPECT_TRUE(tiles[a].bounds.intersect(tiles[b].bounds).is_empty()) << a << " " << b;
    }
  }
  AtlasTile fifth = insert(atlas, image(4), size(512, 512));
  EXPECT_EQ(fifth.texture_id.index, 1u);
  EXPECT_EQ(atlas.live_texture_count(AtlasTextureKind::Polychrome), 2u);
}

TEST(GlAtlas, TheNewestTextureIsTriedFirst) {
  GlAtlas atlas(16384);
  AtlasTile first = insert(atlas, image(1), size(600, 600));
  AtlasTile second = insert(atlas, image(2), size(600, 600));
  ASSERT_EQ(first.texture_id.index, 0u);
  ASSERT_EQ(second.texture_id.index, 1u);
  // Both textures have room for it; the newer one takes it.
  AtlasTile small = insert(atlas, image(3), size(100, 100));
  EXPECT_EQ(small.texture_id.index, 1u);
}

TEST(GlAtlas, RemovingTheLastTileFreesTheTextureAndItsSlotIsReused) {
  GlAtlas atlas(16384);
  AtlasTile a = insert(atlas, image(1), size(10, 10));
  AtlasTile b = insert(atlas, image(2), size(10, 10));
  ASSERT_EQ(a.texture_id, b.texture_id);

  atlas.remove(image(1));
  EXPECT_TRUE(atlas.texture_size(a.texture_id).has_value());
  atlas.remove(image(2));
  EXPECT_FALSE(atlas.texture_size(a.texture_id).has_value());
  EXPECT_EQ(atlas.live_texture_count(AtlasTextureKind::Polychrome), 0u);

  // A full texture in slot 0 is needed to see the free slot reused later.
  AtlasTile again = insert(atlas, image(3), size(1024, 1024));
  EXPECT_EQ(again.texture_id.index, 0u);
  AtlasTile next = insert(atlas, image(4), size(1024, 1024));
  EXPECT_EQ(next.texture_id.index, 1u);
  atlas.remove(image(3));
  AtlasTile reused = insert(atlas, image(5), size(2000, 10));
  EXPECT_EQ(reused.texture_id.index, 0u);
}

TEST(GlAtlas, RemovingAKeyTwiceGivesUpOnlyOneUse) {
  GlAtlas atlas(16384);
  AtlasTile a = insert(atlas, image(1), size(10, 10));
  insert(atlas, image(2), size(10, 10));
  atlas.remove(image(1));
  atlas.remove(image(1));
  EXPECT_TRUE(atlas.texture_size(a.texture_id).has_value());
}

TEST(GlAtlas, KeysOfAFreedTextureNeverHandOutItsStaleTiles) {
  GlAtlas atlas(16384);
  insert(atlas, image(1), size(10, 10));
  insert(atlas, image(2), size(10, 10));
  atlas.remove(image(1));
  atlas.remove(image(2));
  // The freed slot now holds a different texture.
  AtlasTile other = insert(atlas, image(3), size(30, 30));
  int builds = 0;
  AtlasTile fresh = insert(atlas, image(1), size(10, 10), &builds);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(fresh.bounds.intersect(other.bounds).is_empty());
}

TEST(GlAtlasDeathTest, AskingForAFreedTextureIsAProgrammingError) {
  GlAtlas atlas(16384);
  AtlasTile a = insert(atlas, glyph(1), size(4, 4));
  atlas.remove(glyph(1));
  EXPECT_DEATH(atlas.texture(a.texture_id), "no atlas texture 0 of kind 0");
}

}  // namespace
}  // namespace duve::linux_platform
