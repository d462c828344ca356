#pragma once
// Turning a style's lengths into numbers against a containing block.

#include <algorithm>
#include <optional>

#include "layout_engine/style.h"

namespace layout_engine::detail {

inline std::optional<float> resolve(Dimension d, std::optional<float> base) {
  switch (d.kind) {
    case Dimension::Kind::Length: return d.value;
    case Dimension::Kind::Percent: return base ? std::optional<float>(d.value * *base) : std::nullopt;
    case Dimension::Kind::Auto: return std::nullopt;
  }
  return std::nullopt;
}

// Percentages of an unknown base count as zero (padding, gaps, margins).
inline float resolve_or_zero(LengthPercentage l, std::optional<float> base) {
  return l.kind == LengthPercentage::Kind::Length ? l.value : l.value * base.value_or(0);
}

inline float resolve_or_zero(Dimension d, std::optional<float> base) { return resolve(d, base).value_or(0); }

inline Size<std::optional<float>> resolve(const Size<Dimension>& s, const Size<std::optional<float>>& base) {
  return {resolve(s.width, base.width), resolve(s.height, base.height)};
}

// Padding and margin percentages refer to the containing block's width on all
// four sides, as in CSS.
inline Edges<float> resolve_padding(const Style& s, std::optional<float> cb_width) {
  return {resolve_or_zero(s.padding.top, cb_width), resolve_or_zero(s.padding.right, cb_width),
          resolve_or_zero(s.padding.bottom, cb_width), resolve_or_zero(s.padding.left, cb_width)};
}

inline Edges<float> resolve_margin(const Style& s, std::optional<float> cb_width) {
  return {resolve_or_zero(s.margin.top, cb_width), resolve_or_zero(s.margin.right, cb_width),
          resolve_or_zero(s.margin.bottom, cb_width), resolve_or_zero(s.margin.left, cb_width)};
}

inline Edges<bool> margin_auto(const Style& s) {
  return {s.margin.top.is_auto(), s.margin.right.is_auto(), s.margin.bottom.is_auto(), s.margin.left.is_auto()};
}

inline Edges<float> add(const Edges<float>& a, const Edges<float>& b) {
  return {a.top + b.top, a.right + b.right, a.bottom + b.bottom, a.left + b.left};
}

// Room taken by scroll bars: a vertical bar (overflow-y scroll) takes width.
inline Size<float> scrollbar_gutter(const Style& s) {
  return {s.overflow.y == Overflow::Scroll ? s.scrollbar_width : 0.0f,
          s.overflow.x == Overflow::Scroll ? s.scrollbar_width : 0.0f};
}

inline bool is_scroll_container(const Style& s) {
  auto scrolls = [](Overflow o) { return o == Overflow::Hidden || o == Overflow::Scroll; };
  return scrolls(s.overflow.x) || scrolls(s.overflow.y);
}

// A maximum, then a minimum (the minimum wins when they conflict).
inline float clamp(float v, std::optional<float> min, std::optional<float> max) {
  if (max && v > *max) v = *max;
  if (min && v < *min) v = *min;
  return v;
}

inline std::optional<float> clamp(std::optional<float> v, std::optional<float> min, std::optional<float> max) {
  if (!v) return v;
  return clamp(*v, min, max);
}

inline Size<std::optional<float>> with_aspect_ratio(Size<std::optional<float>> s, std::optional<float> ratio) {
  if (ratio && *ratio > 0) {
    if (s.width && !s.height) s.height = *s.width / *ratio;
    else if (s.height && !s.width) s.width = *s.height * *ratio;
  }
  return s;
}

inline std::optional<float> sub(std::optional<float> v, float d) {
  return v ? std::optional<float>(std::max(0.0f, *v - d)) : std::nullopt;
}

}  // namespace layout_engine::detail
