#pragma once
// `Cursor<T, D>` walks a `SumTree<T>` measuring positions in dimension `D`.
// It borrows the tree (which must outlive it) and never changes it.
//
//   auto cursor = tree.cursor<Count>();
//   cursor.seek(Count{3}, SeekBias::Pass);
//   SumTree<Item> head = ...;                     // or: cursor.slice(target, bias)
//   SumTree<Item> rest = cursor.take_rest();

#include <cstdint>

#include "sum_tree/aggregates.h"
#include "sum_tree/sum_tree.h"

namespace sum_tree {

template <class T, class D>
class Cursor {
 public:
  using Summary = typename T::Summary;
  using Node = detail::Node<T>;

  explicit Cursor(const SumTree<T>& tree) : tree_(&tree) { rewind(); }

  void rewind() {
    stack_.clear();
    position_ = D::zero();
    positioned_ = false;
    exhausted_ = tree_->is_empty();
  }

  // Seeks from the start; true when the target equals the end position
  // (the end of the current item with `Stay`).
  template <class Target>
  bool seek(const Target& target, SeekBias bias) {
    rewind();
    NoopAggregate aggregate;
    return seek_internal(target, bias, aggregate);
  }

  // Seeks from the current position, which must not be past the target.
  template <class Target>
  bool seek_onward(const Target& target, SeekBias bias) {
    NoopAggregate aggregate;
    return seek_internal(target, bias, aggregate);
  }

  // Everything passed while seeking onward, as a tree sharing whole subtrees.
  template <class Target>
  SumTree<T> slice(const Target& target, SeekBias bias) {
    SliceSeekAggregate<T> aggregate;
    seek_internal(target, bias, aggregate);
    return aggregate.finish();
  }

  // Everything from the current item to the end.
  SumTree<T> take_rest() { return slice(End{}, SeekBias::Pass); }

  // The combined summary of everything passed while seeking onward.
  template <class Target>
  Summary sum_until(const Target& target, SeekBias bias) {
    SummarySeekAggregate<Summary> aggregate;
    seek_internal(target, bias, aggregate);
    return aggregate.summary;
  }

  void next() {
    search_forward([](const Summary&) { return true; });
  }
  void prev() {
    search_backward([](const Summary&) { return true; });
  }

  // Moves to the next item whose summary satisfies `predicate`. A predicate
  // false for a node's summary must be false for every summary below it.
  template <class Predicate>
  void search_forward(Predicate&& predicate);
  template <class Predicate>
  void search_backward(Predicate&& predicate);

  // The item under the cursor; null past either end.
  const T* current_item() const {
    if (!positioned_) detail::fail_unpositioned();
    if (stack_.empty()) return nullptr;
    const StackEntry& top = stack_.back();
    if (!top.node->is_leaf() || top.index >= top.node->items.size()) return nullptr;
    return &top.node->items[top.index];
  }

  const Summary* current_summary() const {
    if (current_item() == nullptr) return nullptr;
    const StackEntry& top = stack_.back();
    return &top.node->item_summaries[top.index];
  }

  // The position at the start of the current item.
  const D& position() const { return position_; }
  bool exhausted() const { return exhausted_; }

  // Iteration: returns the current item and moves past it (null at the end).
  const T* next_item() {
    if (!positioned_) next();
    const T* item = current_item();
    if (item != nullptr) next();
    return item;
  }

 private:
  struct StackEntry {
    const Node* node;
    uint32_t index;
    D position;
  };

  // 12-way trees never get this tall.
  static constexpr size_t kMaxDepth = 16;

  template <class Target, class Aggregate>
  bool seek_internal(const Target& target, SeekBias bias, Aggregate& aggregate);

  void push(const Node* node, uint32_t index, const D& position) {
    if (stack_.size() == kMaxDepth) detail::fail_unreachable("sum tree deeper than a cursor can walk");
    stack_.push_back({node, index, position});
  }

  const SumTree<T>* tree_;
  boost::container::static_vector<StackEntry, kMaxDepth> stack_;
  D position_;
  bool positioned_ = false;
  bool exhausted_ = false;
};

template <class T, class D>
template <class Target, class Aggregate>
bool Cursor<T, D>::seek_internal(const Target& target, SeekBias bias, Aggregate& aggregate) {
  if (target.cmp(position_) < 0) detail::fail_seek_backward();
  if (!positioned_) {
    positioned_ = true;
    push(&tree_->root(), 0, D::zero());
  }
  bool ascending = false;
  while (!stack_.empty()) {
    StackEntry& entry = stack_.back();
    const Node& node = *entry.node;
    if (!node.is_leaf()) {
      if (ascending) {
        ++entry.index;
        entry.position = position_;
      }
      ascending = false;
      bool descended = false;
      while (entry.index < node.children.size()) {
        D end = position_;
        advance_dimension(end, node.child_summaries[entry.index]);
        if (detail::passes(target, end, bias)) {
          position_ = std::move(end);
          aggregate.push_tree(node.children[entry.index], node.child_summaries[entry.index]);
          ++entry.index;
          entry.position = position_;
        } else {
          push(&node.children[entry.index].root(), 0, position_);
          descended = true;
          break;
        }
      }
      if (!descended) {
        stack_.pop_back();
        ascending = true;
      }
      continue;
    }
    aggregate.begin_leaf();
    bool stopped = false;
    while (entry.index < node.items.size()) {
      D end = position_;
      advance_dimension(end, node.item_summaries[entry.index]);
      if (!detail::passes(target, end, bias)) {
        stopped = true;
        break;
      }
      position_ = std::move(end);
      aggregate.push_item(node.items[entry.index], node.item_summaries[entry.index]);
      ++entry.index;
      entry.position = position_;
    }
    aggregate.end_leaf();
    if (stopped) break;
    stack_.pop_back();
    ascending = true;
  }
  exhausted_ = stack_.empty();

  D end = position_;
  if (bias == SeekBias::Stay) {
    if (const Summary* summary = current_summary()) advance_dimension(end, *summary);
  }
  return target.cmp(end) == 0;
}

template <class T, class D>
template <class Predicate>
void Cursor<T, D>::search_forward(Predicate&& predicate) {
  bool descending = false;
  if (stack_.empty()) {
    if (!exhausted_) {
      push(&tree_->root(), 0, D::zero());
      position_ = D::zero();
      descending = true;
    }
    positioned_ = true;
  }
  while (!stack_.empty()) {
    StackEntry& entry = stack_.back();
    const Node& node = *entry.node;
    if (!node.is_leaf()) {
      if (!descending) {
        ++entry.index;
        entry.position = position_;
      }
      while (entry.index < node.children.size() && !predicate(node.child_summaries[entry.index])) {
        advance_dimension(position_, node.child_summaries[entry.index]);
        ++entry.index;
        entry.position = position_;
      }
      if (entry.index < node.children.size()) {
        push(&node.children[entry.index].root(), 0, position_);
        descending = true;
      } else {
        stack_.pop_back();
        descending = false;
      }
      continue;
    }
    if (!descending && entry.index < node.items.size()) {
      advance_dimension(position_, node.item_summaries[entry.index]);
      ++entry.index;
    }
    while (entry.index < node.items.size() && !predicate(node.item_summaries[entry.index])) {
      advance_dimension(position_, node.item_summaries[entry.index]);
      ++entry.index;
    }
    entry.position = position_;
    if (entry.index < node.items.size()) return;
    stack_.pop_back();
    descending = false;
  }
  exhausted_ = true;
}

template <class T, class D>
template <class Predicate>
void Cursor<T, D>::search_backward(Predicate&& predicate) {
  if (!positioned_) {
    positioned_ = true;
    exhausted_ = true;
  }
  bool descending = false;
  if (exhausted_) {
    position_ = D::zero();
    exhausted_ = tree_->is_empty();
    if (!exhausted_) {
      const Node& root = tree_->root();
      push(&root, static_cast<uint32_t>(root.entry_count()), dimension_of<D>(root.summary));
    }
  }
  while (!stack_.empty()) {
    StackEntry& entry = stack_.back();
    const Node& node = *entry.node;
    D start = stack_.size() >= 2 ? stack_[stack_.size() - 2].position : D::zero();
    if (!descending) {
      if (entry.index == 0) {
        stack_.pop_back();
        continue;
      }
      --entry.index;
    }
    const auto& summaries = node.entry_summaries();
    for (uint32_t i = 0; i < entry.index; ++i) advance_dimension(start, summaries[i]);
    entry.position = start;
    position_ = std::move(start);
    if (!predicate(summaries[entry.index])) {
      descending = false;
      continue;
    }
    if (node.is_leaf()) return;
    const Node& child = node.children[entry.index].root();
    push(&child, static_cast<uint32_t>(child.entry_count() - 1), position_);
    descending = true;
  }
  position_ = D::zero();
}

}  // namespace sum_tree
