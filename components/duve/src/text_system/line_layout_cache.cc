#include "duve/text_system/line_layout_cache.h"

#include <unordered_map>

#include <fmt/format.h>

#include "duve/text_system/platform_text_system.h"
#include "text_system/wrap_boundaries.h"
#include "util/fatal.h"

namespace duve {

bool CacheKeyRef::operator==(const CacheKeyRef& o) const {
  return text == o.text && font_size.value == o.font_size.value &&
         std::equal(runs.begin(), runs.end(), o.runs.begin(), o.runs.end()) && wrap_width == o.wrap_width &&
         force_width == o.force_width && max_lines == o.max_lines;
}

size_t CacheKeyRef::hash() const {
  FastHasher h;
  h.write_str(text);
  h.write_f32(font_size.value);
  h.write_usize(runs.size());
  for (const auto& run : runs) {
    h.write_usize(run.len);
    h.write_usize(run.font_id.value);
    h.write_bool(run.padded);
  }
  h.write_bool(wrap_width.has_value());
  if (wrap_width) h.write_f32(wrap_width->value);
  h.write_bool(force_width.has_value());
  if (force_width) h.write_f32(force_width->value);
  h.write_bool(max_lines.has_value());
  if (max_lines) h.write_usize(*max_lines);
  return h.finish();
}

namespace {

using KeyPtr = std::shared_ptr<const CacheKey>;

// Keys are hashed and compared through their borrowed view, so a lookup with
// a `CacheKeyRef` finds an owned key without building one.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(const KeyPtr& key) const { return key->as_cache_key_ref().hash(); }
  size_t operator()(const CacheKeyRef& key) const { return key.hash(); }
};

struct KeyEq {
  using is_transparent = void;
  bool operator()(const KeyPtr& a, const KeyPtr& b) const { return a->as_cache_key_ref() == b->as_cache_key_ref(); }
  bool operator()(const KeyPtr& a, const CacheKeyRef& b) const { return a->as_cache_key_ref() == b; }
  bool operator()(const CacheKeyRef& a, const KeyPtr& b) const { return a == b->as_cache_key_ref(); }
};

KeyPtr owned_key(const CacheKeyRef& key, const SharedString* shared_text) {
  return std::make_shared<const CacheKey>(CacheKey{
      .text = shared_text ? *shared_text : SharedString(key.text),
      .font_size = key.font_size,
      .runs = std::vector<FontRun>(key.runs.begin(), key.runs.end()),
      .wrap_width = key.wrap_width,
      .force_width = key.force_width,
      .max_lines = key.max_lines,
  });
}

// Glyphs more than 1 px off their slot (glyph number × width) move onto it.
void apply_force_width(LineLayout& layout, Pixels force_width) {
  size_t i = 0;
  for (auto& run : layout.runs) {
    for (auto& glyph : run.glyphs) {
      Pixels slot = force_width * static_cast<float>(i);
      if ((glyph.position.x - slot).abs() > px(1)) glyph.position.x = slot;
      ++i;
    }
  }
}

struct ByteRange {
  size_t start;
  size_t end;
};

// Gives the glyphs of each padded stretch of text room on both sides.
void apply_padding(LineLayout& layout, std::span<const FontRun> runs) {
  std::vector<ByteRange> ranges;
  size_t offset = 0;
  for (const auto& run : runs) {
    if (run.padded && run.len > 0) {
      if (!ranges.empty() && ranges.back().end == offset) {
        ranges.back().end = offset + run.len;
      } else {
        ranges.push_back({offset, offset + run.len});
      }
    }
    offset += run.len;
  }
  if (ranges.empty()) return;

  size_t r = 0;
  Pixels shift = px(0);
  for (auto& run : layout.runs) {
    for (auto& glyph : run.glyphs) {
      Pixels add = shift;
      while (r < ranges.size()) {
        if (glyph.index < ranges[r].end) {
          add = glyph.index < ranges[r].start ? shift : shift + kPaddedRunRoom;
          break;
        }
        ++r;
        shift += kPaddedRunRoom * 2.0f;
        add = shift;
      }
      glyph.position.x += add;
    }
  }
  layout.width += kPaddedRunRoom * 2.0f * static_cast<float>(ranges.size());
}

bool any_padded(std::span<const FontRun> runs) {
  for (const auto& run : runs) {
    if (run.padded) return true;
  }
  return false;
}

}  // namespace

struct LineLayoutCache::FrameCache {
  std::unordered_map<KeyPtr, std::shared_ptr<const LineLayout>, KeyHash, KeyEq> lines;
  std::unordered_map<KeyPtr, std::shared_ptr<const WrappedLineLayout>, KeyHash, KeyEq> wrapped_lines;
  std::vector<KeyPtr> used_lines;
  std::vector<KeyPtr> used_wrapped_lines;

  void clear() {
    lines.clear();
    wrapped_lines.clear();
    used_lines.clear();
    used_wrapped_lines.clear();
  }
};

LineLayoutCache::LineLayoutCache(std::shared_ptr<PlatformTextSystem> platform)
    : platform_(std::move(platform)),
      previous_(std::make_unique<FrameCache>()),
      current_(std::make_unique<FrameCache>()) {}

LineLayoutCache::~LineLayoutCache() = default;

std::shared_ptr<const LineLayout> LineLayoutCache::layout_line(std::string_view text, Pixels font_size,
                                                               std::span<const FontRun> runs,
                                                               std::optional<Pixels> force_width) {
  return layout_line_impl(CacheKeyRef{text, font_size, runs, std::nullopt, force_width, std::nullopt}, nullptr);
}

std::shared_ptr<const LineLayout> LineLayoutCache::layout_line(const SharedString& text, Pixels font_size,
                                                               std::span<const FontRun> runs,
                                                               std::optional<Pixels> force_width) {
  return layout_line_impl(CacheKeyRef{text.view(), font_size, runs, std::nullopt, force_width, std::nullopt},
                          &text);
}

std::shared_ptr<const LineLayout> LineLayoutCache::layout_line_impl(const CacheKeyRef& key,
                                                                    const SharedString* shared_text) {
  {
    std::shared_lock read(current_lock_);
    if (auto it = current_->lines.find(key); it != current_->lines.end()) return it->second;
  }

  std::unique_lock write(current_lock_);
  if (auto it = current_->lines.find(key); it != current_->lines.end()) return it->second;
  {
    std::lock_guard previous(previous_lock_);
    if (auto it = previous_->lines.find(key); it != previous_->lines.end()) {
      auto node = previous_->lines.extract(it);
      auto layout = node.mapped();
      current_->used_lines.push_back(node.key());
      current_->lines.insert(std::move(node));
      return layout;
    }
  }

  LineLayout layout = platform_->layout_line(key.text, key.font_size, key.runs);
  if (key.force_width) apply_force_width(layout, *key.force_width);
  if (any_padded(key.runs)) apply_padding(layout, key.runs);

  auto shared = std::make_shared<const LineLayout>(std::move(layout));
  KeyPtr owned = owned_key(key, shared_text);
  current_->used_lines.push_back(owned);
  current_->lines.emplace(std::move(owned), shared);
  return shared;
}

std::shared_ptr<const WrappedLineLayout> LineLayoutCache::layout_wrapped_line(const SharedString& text,
                                                                              Pixels font_size,
                                                                              std::span<const FontRun> runs,
                                                                              std::optional<Pixels> wrap_width,
                                                                              std::optional<size_t> max_lines) {
  CacheKeyRef key{text.view(), font_size, runs, wrap_width, std::nullopt, max_lines};
  {
    std::shared_lock read(current_lock_);
    if (auto it = current_->wrapped_lines.find(key); it != current_->wrapped_lines.end()) return it->second;
  }
  {
    std::unique_lock write(current_lock_);
    if (auto it = current_->wrapped_lines.find(key); it != current_->wrapped_lines.end()) return it->second;
    std::lock_guard previous(previous_lock_);
    if (auto it = previous_->wrapped_lines.find(key); it != previous_->wrapped_lines.end()) {
      auto node = previous_->wrapped_lines.extract(it);
      auto layout = node.mapped();
      current_->used_wrapped_lines.push_back(node.key());
      current_->wrapped_lines.insert(std::move(node));
      return layout;
    }
  }

  // Computed with no lock held; an equal entry that appeared meanwhile is
  // replaced.
  auto unwrapped = layout_line(text, font_size, runs, std::nullopt);
  std::vector<WrapBoundary> boundaries;
  if (wrap_width) boundaries = compute_wrap_boundaries(*unwrapped, text.view(), runs, *wrap_width, max_lines);
  auto wrapped = std::make_shared<const WrappedLineLayout>(WrappedLineLayout{
      .unwrapped_layout = std::move(unwrapped),
      .wrap_boundaries = std::move(boundaries),
      .wrap_width = wrap_width,
  });

  KeyPtr owned = owned_key(key, &text);
  std::unique_lock write(current_lock_);
  current_->used_wrapped_lines.push_back(owned);
  current_->wrapped_lines.insert_or_assign(std::move(owned), wrapped);
  return wrapped;
}

void LineLayoutCache::reuse_layouts(LineLayoutIndex start, LineLayoutIndex end) {
  std::unique_lock write(current_lock_);
  std::lock_guard previous(previous_lock_);
  if (start.lines_index > end.lines_index || end.lines_index > previous_->used_lines.size() ||
      start.wrapped_lines_index > end.wrapped_lines_index ||
      end.wrapped_lines_index > previous_->used_wrapped_lines.size()) {
    util::fatal(fmt::format("line layouts {}..{} and wrapped line layouts {}..{} lie outside the previous frame's "
                            "{} and {}",
                            start.lines_index, end.lines_index, start.wrapped_lines_index, end.wrapped_lines_index,
                            previous_->used_lines.size(), previous_->used_wrapped_lines.size()));
  }

  auto carry = [](auto& from_map, auto& to_map, const KeyPtr& key, std::vector<KeyPtr>& to_used) {
    if (auto it = from_map.find(key); it != from_map.end()) to_map.insert(from_map.extract(it));
    to_used.push_back(key);
  };
  for (size_t i = start.lines_index; i < end.lines_index; ++i) {
    carry(previous_->lines, current_->lines, previous_->used_lines[i], current_->used_lines);
  }
  for (size_t i = start.wrapped_lines_index; i < end.wrapped_lines_index; ++i) {
    carry(previous_->wrapped_lines, current_->wrapped_lines, previous_->used_wrapped_lines[i],
          current_->used_wrapped_lines);
  }
}

void LineLayoutCache::truncate_layouts(LineLayoutIndex index) {
  std::unique_lock write(current_lock_);
  if (current_->used_lines.size() > index.lines_index) current_->used_lines.resize(index.lines_index);
  if (current_->used_wrapped_lines.size() > index.wrapped_lines_index) {
    current_->used_wrapped_lines.resize(index.wrapped_lines_index);
  }
}

void LineLayoutCache::rotate_frames() {
  std::unique_lock write(current_lock_);
  std::lock_guard previous(previous_lock_);
  std::swap(previous_, current_);
  current_->clear();
}

LineLayoutIndex LineLayoutCache::layout_index() const {
  std::shared_lock read(current_lock_);
  return {current_->used_lines.size(), current_->used_wrapped_lines.size()};
}

}  // namespace duve
