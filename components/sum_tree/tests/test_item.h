#pragma once
// A small item type for the tree's tests: a value whose summary counts items
// and sums values, and keeps the last value seen (a non-commutative field).

#include <compare>
#include <cstdint>

#include "sum_tree/sum_tree.h"

namespace sum_tree::testing {

struct ValueSummary {
  uint64_t count = 0;
  int64_t sum = 0;
  int64_t last = -1;

  static ValueSummary zero() { return {}; }
  void combine(const ValueSummary& right) {
    count += right.count;
    sum += right.sum;
    if (right.count > 0) last = right.last;
  }
  bool operator==(const ValueSummary&) const = default;
};

struct Value {
  using Summary = ValueSummary;
  int64_t value = 0;
  ValueSummary summarize() const { return {1, value, value}; }
  bool operator==(const Value&) const = default;
};

struct ItemCount {
  uint64_t count = 0;
  static ItemCount zero() { return {}; }
  void advance(const ValueSummary& summary) { count += summary.count; }
  std::strong_ordering cmp(const ItemCount& other) const { return count <=> other.count; }
};

struct Sum {
  int64_t sum = 0;
  static Sum zero() { return {}; }
  void advance(const ValueSummary& summary) { sum += summary.sum; }
  std::strong_ordering cmp(const Sum& other) const { return sum <=> other.sum; }
};

using Tree = SumTree<Value>;

}  // namespace sum_tree::testing
