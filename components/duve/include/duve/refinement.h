#pragma once
// The refinement rule, in one place for every refinable record.
//
// A record's refinement has the same fields in the same order; the type of
// each refinement field follows from the value's field type:
//   a composite geometry value (Point, Size, Edges, Corners) -> its refinement;
//   a refinement already (a style's `text`)                  -> the same type;
//   an optional value                                        -> the same optional;
//   anything else                                            -> the optional type.
// `refine_field` applies one refinement field to a value field (or layers it
// over a refinement field): a set field replaces, geometry is refined per
// component, nested refinements accumulate, and nothing is ever cleared.

#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "duve/debug_struct.h"
#include "duve/geometry.h"

namespace duve {

template <class T>
struct RefinementTraits {
  using type = std::optional<T>;
};
template <class T>
struct RefinementTraits<std::optional<T>> {
  using type = std::optional<T>;
};
template <class T>
struct RefinementTraits<Point<T>> {
  using type = PointRefinement<T>;
};
template <class T>
struct RefinementTraits<Size<T>> {
  using type = SizeRefinement<T>;
};
template <class T>
struct RefinementTraits<Edges<T>> {
  using type = EdgesRefinement<T>;
};
template <class T>
struct RefinementTraits<Corners<T>> {
  using type = CornersRefinement<T>;
};

template <class T>
using RefinementOf = typename RefinementTraits<T>::type;

template <class T>
constexpr void refine_field(T& target, const std::optional<T>& r) {
  if (r) target = *r;
}
template <class T>
constexpr void refine_field(std::optional<T>& target, const std::optional<T>& r) {
  if (r) target = r;
}
template <class Target, class T>
constexpr void refine_field(Target& target, const PointRefinement<T>& r) {
  refine(target, r);
}
template <class Target, class T>
constexpr void refine_field(Target& target, const SizeRefinement<T>& r) {
  refine(target, r);
}
template <class Target, class T>
constexpr void refine_field(Target& target, const EdgesRefinement<T>& r) {
  refine(target, r);
}
template <class Target, class T>
constexpr void refine_field(Target& target, const CornersRefinement<T>& r) {
  refine(target, r);
}
// A nested refinement (a style's `text`) is layered field by field.
template <class Target, class R>
  requires requires(Target& t, const R& r) { t.refine(r); }
constexpr void refine_field(Target& target, const R& r) {
  target.refine(r);
}

// Whether a refinement field holds anything.
template <class T>
constexpr bool is_field_set(const std::optional<T>& r) {
  return r.has_value();
}
template <class R>
  requires requires(const R& r) { r.is_some(); }
constexpr bool is_field_set(const R& r) {
  return r.is_some();
}

// Lists a refinement field in a debug text when it holds anything.
template <class T>
void debug_field(DebugStruct& d, std::string_view name, const std::optional<T>& r) {
  d.field(name, r);
}
template <class R>
  requires requires(const R& r) { r.is_some(); }
void debug_field(DebugStruct& d, std::string_view name, const R& r) {
  d.field_if(name, r.is_some(), r.is_some() ? fmt::format("{}", r) : std::string());
}

}  // namespace duve
