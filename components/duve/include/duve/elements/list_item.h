#pragma once
// What the variable-height list keeps per item in its sum tree, and the two
// positions it seeks by: `Count` (an item index) and `Height` (a pixel
// distance from the top). Summaries add up field by field, so a seek finds
// the item at an index or a pixel position in logarithmic time.

#include <compare>
#include <cstdint>
#include <optional>
#include <variant>

#include "duve/geometry.h"
#include "sum_tree/sum_tree.h"

namespace duve {

struct ListItemSummary {
  uint64_t count = 0;
  // Items measured by rendering, and those still estimated or unknown.
  uint64_t rendered_count = 0;
  uint64_t unrendered_count = 0;
  Pixels height;

  static ListItemSummary zero() { return {}; }
  void combine(const ListItemSummary& right) {
    count += right.count;
    rendered_count += right.rendered_count;
    unrendered_count += right.unrendered_count;
    height += right.height;
  }
  bool operator==(const ListItemSummary&) const = default;
};

struct ListItem {
  using Summary = ListItemSummary;

  // Not measured since it was added or invalidated; it counts with its
  // estimate's height, or 0 without one.
  struct Unsized {
    std::optional<Size<Pixels>> size_estimate;
    bool operator==(const Unsized&) const = default;
  };
  // The size it had when last rendered.
  struct Sized {
    Size<Pixels> measured_size;
    bool operator==(const Sized&) const = default;
  };

  std::variant<Unsized, Sized> size;

  static ListItem unsized(std::optional<Size<Pixels>> estimate = std::nullopt) { return {Unsized{estimate}}; }
  static ListItem sized(Size<Pixels> measured) { return {Sized{measured}}; }

  const Sized* as_sized() const { return std::get_if<Sized>(&size); }
  const Unsized* as_unsized() const { return std::get_if<Unsized>(&size); }
  // The size it counts with: measured, else estimated.
  std::optional<Size<Pixels>> known_size() const {
    if (const Sized* sized = as_sized()) return sized->measured_size;
    return as_unsized()->size_estimate;
  }

  ListItemSummary summarize() const {
    if (const Sized* sized = as_sized()) return {1, 1, 0, sized->measured_size.height};
    const auto& estimate = as_unsized()->size_estimate;
    return {1, 0, 1, estimate ? estimate->height : Pixels()};
  }
  bool operator==(const ListItem&) const = default;
};

struct Height;

// An item index as a position and as a seek target.
struct Count {
  uint64_t value = 0;

  static Count zero() { return {}; }
  void advance(const ListItemSummary& summary) { value += summary.count; }
  std::strong_ordering cmp(const Count& other) const { return value <=> other.value; }
  std::strong_ordering cmp(const ListItemSummary& summary) const { return value <=> summary.count; }
  std::strong_ordering cmp(const sum_tree::DimensionPair<Count, Height>& pair) const;
};

// A pixel distance from the top as a position and as a seek target; compared
// by the total order of floats (−0 before +0, NaN at a fixed place).
struct Height {
  Pixels value;

  static Height zero() { return {}; }
  void advance(const ListItemSummary& summary) { value += summary.height; }
  std::strong_ordering cmp(const Height& other) const { return value <=> other.value; }
  std::strong_ordering cmp(const ListItemSummary& summary) const { return value <=> summary.height; }
  std::strong_ordering cmp(const sum_tree::DimensionPair<Count, Height>& pair) const {
    return value <=> pair.second.value;
  }
};

inline std::strong_ordering Count::cmp(const sum_tree::DimensionPair<Count, Height>& pair) const {
  return value <=> pair.first.value;
}

using ListItemTree = sum_tree::SumTree<ListItem>;
using CountAndHeight = sum_tree::DimensionPair<Count, Height>;

}  // namespace duve
