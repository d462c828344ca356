#pragma once
// The roles an item type and its companions play in a `SumTree`:
//
// - an item `T` names its summary as `T::Summary` and produces it with
//   `T::summarize() const`;
// - a summary `S` has `static S zero()` and `void combine(const S& right)`,
//   which folds `right` in after everything already summed (it need not be
//   commutative);
// - a dimension `D` (a position in the tree) has `static D zero()` and
//   `void advance(const S&)`; a summary is a dimension of itself;
// - a seek target compares itself with a dimension value:
//   `std::strong_ordering cmp(const D&) const`.

#include <compare>
#include <cstdint>
#include <type_traits>

namespace sum_tree {

// How a seek treats a target that lands exactly on the end of an entry:
// `Stay` keeps the cursor on that entry, `Pass` moves past it.
enum class SeekBias : uint8_t { Stay, Pass };

template <class D, class S>
void advance_dimension(D& dimension, const S& summary) {
  if constexpr (std::is_same_v<D, S>) {
    dimension.combine(summary);
  } else {
    dimension.advance(summary);
  }
}

template <class D, class S>
D dimension_of(const S& summary) {
  D dimension = D::zero();
  advance_dimension(dimension, summary);
  return dimension;
}

// Two dimensions walked together, each advanced by the same summaries.
template <class A, class B>
struct DimensionPair {
  A first;
  B second;

  static DimensionPair zero() { return {A::zero(), B::zero()}; }
  template <class S>
  void advance(const S& summary) {
    advance_dimension(first, summary);
    advance_dimension(second, summary);
  }
};

// The target beyond every position: seeking to it runs to the end.
struct End {
  template <class D>
  std::strong_ordering cmp(const D&) const {
    return std::strong_ordering::greater;
  }
};

}  // namespace sum_tree
