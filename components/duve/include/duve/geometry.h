#pragma once
// Composite geometry values, generic over their component (a unit, a length,
// an enum): `Point`, `Size`, `Bounds`, `Edges`, `Corners`, and the clip
// rectangle `ContentMask`. Each of `Point`, `Size`, `Edges` and `Corners` has
// a refinement form with every component optional, which style refinements
// use to override single sides or axes.
//
//   Bounds<Pixels> a{{px(0), px(0)}, {px(10), px(10)}};
//   Bounds<Pixels> clip = a.intersect(b);   // empty when width or height <= 0
//   Bounds<ScaledPixels> device = a.scale(2.0f);
//
// All are plain aggregates: copy freely.

#include <optional>
#include <string>

#include <fmt/format.h>

#include "duve/debug_struct.h"
#include "duve/length.h"
#include "duve/units.h"

namespace duve {

// Component-wise maximum and minimum; for the float units `<` is the total
// order, so these never fail.
template <class T>
constexpr T max_of(T a, T b) {
  return a < b ? b : a;
}
template <class T>
constexpr T min_of(T a, T b) {
  return b < a ? b : a;
}

template <class T>
struct Point {
  T x{};
  T y{};

  template <class F>
  constexpr auto map(F&& f) const -> Point<decltype(f(x))> {
    return {f(x), f(y)};
  }
  constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
  constexpr Point max(const Point& o) const { return {max_of(x, o.x), max_of(y, o.y)}; }
  constexpr Point min(const Point& o) const { return {min_of(x, o.x), min_of(y, o.y)}; }
  constexpr auto scale(float factor) const {
    return map([factor](T v) { return v.scale(factor); });
  }
  constexpr bool operator==(const Point&) const = default;
};

template <class T>
struct Size {
  T width{};
  T height{};

  static constexpr Size square(T side) { return {side, side}; }
  template <class F>
  constexpr auto map(F&& f) const -> Size<decltype(f(width))> {
    return {f(width), f(height)};
  }
  constexpr auto scale(float factor) const {
    return map([factor](T v) { return v.scale(factor); });
  }
  constexpr bool operator==(const Size&) const = default;
};

template <class T>
struct Bounds {
  Point<T> origin{};
  Size<T> size{};

  static constexpr Bounds from_corners(Point<T> top_left, Point<T> bottom_right) {
    return {top_left, {bottom_right.x - top_left.x, bottom_right.y - top_left.y}};
  }

  constexpr T left() const { return origin.x; }
  constexpr T top() const { return origin.y; }
  constexpr T right() const { return origin.x + size.width; }
  constexpr T bottom() const { return origin.y + size.height; }
  // The far corner: origin plus size.
  constexpr Point<T> bottom_right() const { return {right(), bottom()}; }

  // Empty when the width or the height is not positive.
  constexpr bool is_empty() const { return !(is_positive(size.width) && is_positive(size.height)); }

  // Left and top edges belong to the bounds, right and bottom edges do not.
  constexpr bool contains(const Point<T>& p) const {
    return !(p.x < origin.x) && p.x < right() && !(p.y < origin.y) && p.y < bottom();
  }

  // May be empty (see `is_empty`); the size is negative when they are apart.
  constexpr Bounds intersect(const Bounds& o) const {
    return from_corners(origin.max(o.origin), bottom_right().min(o.bottom_right()));
  }
  constexpr Bounds union_with(const Bounds& o) const {
    return from_corners(origin.min(o.origin), bottom_right().max(o.bottom_right()));
  }

  template <class F>
  constexpr auto map(F&& f) const -> Bounds<decltype(f(origin.x))> {
    return {origin.map(f), size.map(f)};
  }
  constexpr auto scale(float factor) const {
    return map([factor](T v) { return v.scale(factor); });
  }
  constexpr bool operator==(const Bounds&) const = default;
};

template <class T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};

  static constexpr Edges all(T v) { return {v, v, v, v}; }
  template <class F>
  constexpr auto map(F&& f) const -> Edges<decltype(f(top))> {
    return {f(top), f(right), f(bottom), f(left)};
  }
  constexpr auto scale(float factor) const {
    return map([factor](T v) { return v.scale(factor); });
  }
  constexpr bool operator==(const Edges&) const = default;
};

template <class T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};

  static constexpr Corners all(T v) { return {v, v, v, v}; }
  template <class F>
  constexpr auto map(F&& f) const -> Corners<decltype(f(top_left))> {
    return {f(top_left), f(top_right), f(bottom_right), f(bottom_left)};
  }
  constexpr auto scale(float factor) const {
    return map([factor](T v) { return v.scale(factor); });
  }
  constexpr bool operator==(const Corners&) const = default;
};

// The clip rectangle in force while something is painted.
template <class T>
struct ContentMask {
  Bounds<T> bounds{};

  constexpr auto scale(float factor) const {
    auto scaled = bounds.scale(factor);
    return ContentMask<decltype(scaled.origin.x)>{scaled};
  }
  constexpr bool operator==(const ContentMask&) const = default;
};

// Refinements: every component optional; refining a value replaces exactly
// the components that are set.

template <class T>
struct PointRefinement {
  std::optional<T> x;
  std::optional<T> y;

  constexpr bool is_some() const { return x || y; }
  constexpr bool operator==(const PointRefinement&) const = default;
};

template <class T>
struct SizeRefinement {
  std::optional<T> width;
  std::optional<T> height;

  constexpr bool is_some() const { return width || height; }
  constexpr bool operator==(const SizeRefinement&) const = default;
};

template <class T>
struct EdgesRefinement {
  std::optional<T> top;
  std::optional<T> right;
  std::optional<T> bottom;
  std::optional<T> left;

  constexpr bool is_some() const { return top || right || bottom || left; }
  constexpr bool operator==(const EdgesRefinement&) const = default;
};

template <class T>
struct CornersRefinement {
  std::optional<T> top_left;
  std::optional<T> top_right;
  std::optional<T> bottom_right;
  std::optional<T> bottom_left;

  constexpr bool is_some() const { return top_left || top_right || bottom_right || bottom_left; }
  constexpr bool operator==(const CornersRefinement&) const = default;
};

namespace detail {
template <class T>
constexpr void refine_component(T& target, const std::optional<T>& r) {
  if (r) target = *r;
}
template <class T>
constexpr void refine_component(std::optional<T>& target, const std::optional<T>& r) {
  if (r) target = r;
}
}  // namespace detail

// `refine(value, refinement)` applies a refinement to a value or layers one
// refinement over another (the target may be the value or a refinement).
template <class Target, class T>
constexpr void refine(Target& target, const PointRefinement<T>& r) {
  detail::refine_component(target.x, r.x);
  detail::refine_component(target.y, r.y);
}
template <class Target, class T>
constexpr void refine(Target& target, const SizeRefinement<T>& r) {
  detail::refine_component(target.width, r.width);
  detail::refine_component(target.height, r.height);
}
template <class Target, class T>
constexpr void refine(Target& target, const EdgesRefinement<T>& r) {
  detail::refine_component(target.top, r.top);
  detail::refine_component(target.right, r.right);
  detail::refine_component(target.bottom, r.bottom);
  detail::refine_component(target.left, r.left);
}
template <class Target, class T>
constexpr void refine(Target& target, const CornersRefinement<T>& r) {
  detail::refine_component(target.top_left, r.top_left);
  detail::refine_component(target.top_right, r.top_right);
  detail::refine_component(target.bottom_right, r.bottom_right);
  detail::refine_component(target.bottom_left, r.bottom_left);
}

}  // namespace duve

template <class T>
struct fmt::formatter<duve::Point<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::Point<T>& p, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Point {{ x: {}, y: {} }}", p.x, p.y);
  }
};

template <class T>
struct fmt::formatter<duve::Size<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::Size<T>& s, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Size {{ {} × {} }}", s.width, s.height);
  }
};

template <class T>
struct fmt::formatter<duve::Bounds<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::Bounds<T>& b, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Bounds {{ origin: {}, size: {} }}", b.origin, b.size);
  }
};

template <class T>
struct fmt::formatter<duve::Edges<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::Edges<T>& e, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Edges {{ top: {}, right: {}, bottom: {}, left: {} }}", e.top, e.right, e.bottom,
                          e.left);
  }
};

template <class T>
struct fmt::formatter<duve::Corners<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::Corners<T>& c, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Corners {{ top_left: {}, top_right: {}, bottom_right: {}, bottom_left: {} }}",
                          c.top_left, c.top_right, c.bottom_right, c.bottom_left);
  }
};

template <class T>
struct fmt::formatter<duve::PointRefinement<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::PointRefinement<T>& r, fmt::format_context& ctx) const {
    std::string out;
    duve::DebugStruct d(out, "PointRefinement");
    d.field("x", r.x);
    d.field("y", r.y);
    d.finish();
    return fmt::format_to(ctx.out(), "{}", out);
  }
};

template <class T>
struct fmt::formatter<duve::SizeRefinement<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::SizeRefinement<T>& r, fmt::format_context& ctx) const {
    std::string out;
    duve::DebugStruct d(out, "SizeRefinement");
    d.field("width", r.width);
    d.field("height", r.height);
    d.finish();
    return fmt::format_to(ctx.out(), "{}", out);
  }
};

template <class T>
struct fmt::formatter<duve::EdgesRefinement<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::EdgesRefinement<T>& r, fmt::format_context& ctx) const {
    std::string out;
    duve::DebugStruct d(out, "EdgesRefinement");
    d.field("top", r.top);
    d.field("right", r.right);
    d.field("bottom", r.bottom);
    d.field("left", r.left);
    d.finish();
    return fmt::format_to(ctx.out(), "{}", out);
  }
};

template <class T>
struct fmt::formatter<duve::CornersRefinement<T>> : fmt::formatter<std::string_view> {
  auto format(const duve::CornersRefinement<T>& r, fmt::format_context& ctx) const {
    std::string out;
    duve::DebugStruct d(out, "CornersRefinement");
    d.field("top_left", r.top_left);
    d.field("top_right", r.top_right);
    d.field("bottom_right", r.bottom_right);
    d.field("bottom_left", r.bottom_left);
    d.finish();
    return fmt::format_to(ctx.out(), "{}", out);
  }
};
