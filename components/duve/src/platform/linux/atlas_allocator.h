#pragma once
// Packs rectangles into a texture of fixed size, shelf by shelf: a rectangle
// goes onto the fullest-fitting shelf of its height bucket, or opens a new
// shelf below the last one. Rectangles are never given back one by one; a
// texture is released whole once nothing on it is used.

#include <cstdint>
#include <optional>
#include <vector>

#include "duve/geometry.h"
#include "duve/units.h"

namespace duve::linux_platform {

struct AtlasAllocation {
  // Unique within the allocator.
  uint32_t id = 0;
  // The granted rectangle; at least as large as the request.
  Bounds<DevicePixels> rectangle;
};

class ShelfAllocator {
 public:
  explicit ShelfAllocator(Size<DevicePixels> size) : size_(size) {}

  // None when the texture has no room left for `size`; empty and negative
  // sizes are refused too.
  std::optional<AtlasAllocation> allocate(Size<DevicePixels> size);

  Size<DevicePixels> size() const { return size_; }

 private:
  struct Shelf {
    int32_t y = 0;
    int32_t height = 0;
    int32_t used_width = 0;
  };

  Size<DevicePixels> size_;
  std::vector<Shelf> shelves_;
  int32_t used_height_ = 0;
  uint32_t next_id_ = 0;
};

}  // namespace duve::linux_platform
