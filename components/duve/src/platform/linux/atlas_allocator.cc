#include "platform/linux/atlas_allocator.h"

#include <algorithm>

namespace duve::linux_platform {
namespace {

// Shelf heights come in buckets so that glyphs of nearby sizes share shelves:
// multiples of 4 up to 32 pixels, of 8 up to 128, of 32 beyond.
int32_t bucket_height(int32_t height) {
  int32_t step = height <= 32 ? 4 : height <= 128 ? 8 : 32;
  return (height + step - 1) / step * step;
}

}  // namespace

std::optional<AtlasAllocation> ShelfAllocator::allocate(Size<DevicePixels> size) {
  const int32_t width = size.width.value;
  const int32_t height = size.height.value;
  if (width <= 0 || height <= 0 || width > size_.width.value || height > size_.height.value) return std::nullopt;

  const int32_t bucket = bucket_height(height);
  Shelf* best = nullptr;
  for (Shelf& shelf : shelves_) {
    if (shelf.height < height || shelf.height > bucket || size_.width.value - shelf.used_width < width) continue;
    if (best == nullptr || shelf.height < best->height) best = &shelf;
  }
  if (best == nullptr) {
    // The last shelf may be shorter than its bucket when the texture ends.
    int32_t shelf_height = std::min(bucket, size_.height.value - used_height_);
    if (shelf_height < height) return std::nullopt;
    shelves_.push_back({used_height_, shelf_height, 0});
    used_height_ += shelf_height;
    best = &shelves_.back();
  }

  AtlasAllocation allocation{
      next_id_++, {{device_px(best->used_width), device_px(best->y)}, {device_px(width), device_px(best->height)}}};
  best->used_width += width;
  return allocation;
}

}  // namespace duve::linux_platform
