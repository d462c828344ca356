#include "duve/platform_text_system.h"

#include "util/fatal.h"

namespace duve {

TextSystem::TextSystem(std::shared_ptr<PlatformTextSystem> platform, std::vector<Font> fallback_font_stack)
    : platform_(std::move(platform)), fallback_font_stack_(std::move(fallback_font_stack)) {}

util::Result<Bounds<DevicePixels>> TextSystem::raster_bounds(const GlyphRenderParams& params) {
  {
    std::shared_lock lock(raster_bounds_lock_);
    if (auto it = raster_bounds_.find(params); it != raster_bounds_.end()) return it->second;
  }
  auto bounds = platform_->glyph_raster_bounds(params);
  if (!bounds) return bounds;
  std::unique_lock lock(raster_bounds_lock_);
  raster_bounds_.emplace(params, *bounds);
  return bounds;
}

void WindowTextSystem::reuse_layouts(LineLayoutIndex start, LineLayoutIndex end) {
  if (start.lines_index > end.lines_index || end.lines_index > previous_.lines_index ||
      start.wrapped_lines_index > end.wrapped_lines_index ||
      end.wrapped_lines_index > previous_.wrapped_lines_index) {
    util::fatal("line layout range out of bounds");
  }
  current_.lines_index += end.lines_index - start.lines_index;
  current_.wrapped_lines_index += end.wrapped_lines_index - start.wrapped_lines_index;
}

}  // namespace duve
