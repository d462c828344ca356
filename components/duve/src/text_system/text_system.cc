#include "duve/text_system/text_system.h"

#include <string>

#include <fmt/format.h>

#include "util/fatal.h"
#include "util/utf8.h"

namespace duve {

TextSystem::TextSystem(std::shared_ptr<PlatformTextSystem> platform, std::vector<Font> fallback_font_stack)
    : platform_(std::move(platform)), fallback_font_stack_(std::move(fallback_font_stack)) {}

util::Result<FontId> TextSystem::font_id(const Font& font) {
  {
    std::shared_lock read(font_ids_lock_);
    if (auto it = font_ids_.find(font); it != font_ids_.end()) {
      if (it->second) return *it->second;
      return util::fail(it->second.error());
    }
  }

  // The platform is asked with no lock held; two threads may load the same
  // font at once, and the later store wins with an equal answer.
  util::Result<FontId> loaded = platform_->font_id(font);
  std::expected<FontId, std::string> stored =
      loaded ? std::expected<FontId, std::string>(*loaded) : std::unexpected(loaded.error().to_string());
  std::unique_lock write(font_ids_lock_);
  font_ids_.insert_or_assign(font, std::move(stored));
  return loaded;
}

FontId TextSystem::resolve_font(const Font& font) {
  if (auto id = font_id(font)) return *id;
  for (const Font& fallback : fallback_font_stack_) {
    if (auto id = font_id(fallback)) return *id;
  }
  std::string families;
  for (const Font& fallback : fallback_font_stack_) {
    if (!families.empty()) families += ", ";
    families += fallback.family.view();
  }
  util::fatal(fmt::format("failed to resolve font '{}' or any of the fallbacks: {}", font.family, families));
}

const FontMetrics& TextSystem::metrics(FontId font_id) {
  {
    std::shared_lock read(metrics_lock_);
    if (auto it = font_metrics_.find(font_id); it != font_metrics_.end()) return it->second;
  }
  std::unique_lock write(metrics_lock_);
  if (auto it = font_metrics_.find(font_id); it != font_metrics_.end()) return it->second;
  // Entries are never removed or changed, so the reference outlives the lock.
  return font_metrics_.emplace(font_id, platform_->font_metrics(font_id)).first->second;
}

uint32_t TextSystem::units_per_em(FontId font_id) { return metrics(font_id).units_per_em; }

Bounds<Pixels> TextSystem::bounding_box(FontId font_id, Pixels font_size) {
  const FontMetrics& m = metrics(font_id);
  float scale = font_size.value / static_cast<float>(m.units_per_em);
  return Bounds<Pixels>{
      {px(m.bounding_box.origin.x * scale), px(m.bounding_box.origin.y * scale)},
      {px(m.bounding_box.size.width * scale), px(m.bounding_box.size.height * scale)},
  };
}

util::Result<Size<Pixels>> TextSystem::advance(FontId font_id, Pixels font_size, char32_t c) {
  auto glyph = platform_->glyph_for_char(font_id, c);
  if (!glyph) {
    std::string text;
    util::utf8::append(text, c);
    return util::fail("glyph not found for character '{}'", text);
  }
  Size<float> advance = QZ_TRY(platform_->advance(font_id, *glyph));
  float scale = font_size.value / static_cast<float>(units_per_em(font_id));
  return Size<Pixels>{px(advance.width * scale), px(advance.height * scale)};
}

util::Result<Bounds<DevicePixels>> TextSystem::raster_bounds(const GlyphRenderParams& params) {
  {
    std::shared_lock read(raster_bounds_lock_);
    if (auto it = raster_bounds_.find(params); it != raster_bounds_.end()) return it->second;
  }
  std::unique_lock write(raster_bounds_lock_);
  if (auto it = raster_bounds_.find(params); it != raster_bounds_.end()) return it->second;
  // A failure is not remembered: the next request asks the platform again.
  Bounds<DevicePixels> bounds = QZ_TRY(platform_->glyph_raster_bounds(params));
  raster_bounds_.emplace(params, bounds);
  return bounds;
}

LineWrapperHandle TextSystem::line_wrapper(const Font& font, Pixels font_size) {
  std::unique_ptr<LineWrapper> wrapper;
  {
    std::lock_guard pool(wrapper_pool_lock_);
    FontId id = resolve_font(font);
    auto& idle = wrapper_pool_[WrapperKey{id, font_size}];
    if (!idle.empty()) {
      wrapper = std::move(idle.back());
      idle.pop_back();
    } else {
      wrapper = std::make_unique<LineWrapper>(id, font_size, platform_);
    }
  }
  return LineWrapperHandle(std::move(wrapper), shared_from_this());
}

void TextSystem::return_wrapper(std::unique_ptr<LineWrapper> wrapper) {
  std::lock_guard pool(wrapper_pool_lock_);
  auto it = wrapper_pool_.find(WrapperKey{wrapper->font_id(), wrapper->font_size()});
  if (it == wrapper_pool_.end()) util::fatal("a line wrapper came back to a pool that never lent it");
  it->second.push_back(std::move(wrapper));
}

std::vector<FontRun> TextSystem::take_font_runs() {
  std::lock_guard pool(font_runs_pool_lock_);
  if (font_runs_pool_.empty()) return {};
  std::vector<FontRun> runs = std::move(font_runs_pool_.back());
  font_runs_pool_.pop_back();
  return runs;
}

void TextSystem::return_font_runs(std::vector<FontRun> runs) {
  runs.clear();
  std::lock_guard pool(font_runs_pool_lock_);
  font_runs_pool_.push_back(std::move(runs));
}

}  // namespace duve
