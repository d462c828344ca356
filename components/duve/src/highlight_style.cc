#include "duve/highlight_style.h"

#include <algorithm>

#include "duve/debug_struct.h"

namespace duve {

HighlightStyle& HighlightStyle::highlight(const HighlightStyle& other) {
  if (color && other.color) {
    color = Hsla::blend(*color, *other.color);
  } else if (other.color) {
    color = other.color;
  }
  if (fade && other.fade) {
    fade = std::clamp(*fade * (1.0f + *other.fade), 0.0f, 1.0f);
  } else if (other.fade) {
    fade = other.fade;
  }
  if (other.font_weight) font_weight = other.font_weight;
  if (other.font_style) font_style = other.font_style;
  if (other.background_color) background_color = other.background_color;
  if (other.underline) underline = other.underline;
  if (other.strikethrough) strikethrough = other.strikethrough;
  return *this;
}

CombinedHighlights combine_highlights(std::span<const HighlightedRange> first,
                                      std::span<const HighlightedRange> second) {
  CombinedHighlights out;
  for (auto list : {first, second}) {
    for (const HighlightedRange& h : list) {
      if (!(h.range.start < h.range.end)) continue;
      size_t index = out.styles_.size();
      out.styles_.push_back(h.style);
      out.endpoints_.push_back({h.range.start, index, true});
      out.endpoints_.push_back({h.range.end, index, false});
    }
  }
  // Endpoints at the same position may come in any order: a range that ends
  // where another starts produces nothing between them.
  std::sort(out.endpoints_.begin(), out.endpoints_.end(),
            [](const auto& a, const auto& b) { return a.position < b.position; });
  return out;
}

std::optional<HighlightedRange> CombinedHighlights::next() {
  while (cursor_ < endpoints_.size()) {
    const Endpoint& endpoint = endpoints_[cursor_];
    size_t previous = position_;
    position_ = endpoint.position;
    if (position_ > previous && !active_.empty()) {
      HighlightStyle style;
      for (size_t index : active_) style.highlight(styles_[index]);
      // The endpoint stays unconsumed: the next call finds the positions
      // equal and applies it.
      return HighlightedRange{{previous, position_}, style};
    }
    if (endpoint.is_start) {
      active_.insert(std::lower_bound(active_.begin(), active_.end(), endpoint.style_index), endpoint.style_index);
    } else {
      auto it = std::lower_bound(active_.begin(), active_.end(), endpoint.style_index);
      if (it != active_.end() && *it == endpoint.style_index) active_.erase(it);
    }
    ++cursor_;
  }
  return std::nullopt;
}

}  // namespace duve

fmt::format_context::iterator fmt::formatter<duve::HighlightStyle>::format(const duve::HighlightStyle& h,
                                                                          fmt::format_context& ctx) const {
  std::string out;
  duve::DebugStruct d(out, "HighlightStyle");
#define DUVE_X(name, type) d.field(#name, h.name);
  DUVE_HIGHLIGHT_FIELDS(DUVE_X)
#undef DUVE_X
  d.finish();
  return fmt::format_to(ctx.out(), "{}", out);
}
