#pragma once
// A sprite atlas for tests: tiles are handed out in order from a single
// texture per kind, bitmaps are kept, and every build is counted, so tests
// can check that a key is rasterised once.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "duve/platform_atlas.h"

namespace duve {

class TestAtlas final : public PlatformAtlas {
 public:
  util::Result<std::optional<AtlasTile>> get_or_insert_with(const AtlasKey& key, AtlasBuilder build) override;
  void remove(const AtlasKey& key) override { tiles_.erase(key); }

  size_t builds() const { return builds_; }
  size_t tile_count() const { return tiles_.size(); }
  // The bytes a key's tile was built from.
  const std::vector<uint8_t>* bitmap(const AtlasKey& key) const;

 private:
  struct Entry {
    AtlasTile tile;
    std::vector<uint8_t> bytes;
  };
  std::unordered_map<AtlasKey, Entry> tiles_;
  size_t builds_ = 0;
  uint32_t next_tile_ = 1;
  int32_t next_x_ = 0;
};

}  // namespace duve
