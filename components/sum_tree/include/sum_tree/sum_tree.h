#pragma once
// `SumTree<T>`: an ordered, persistent sequence of items in a balanced tree
// whose nodes cache the summary of everything below them. Because summaries
// combine in item order, any quantity accumulated from them (an item count, a
// pixel height) is a position a `Cursor` can find in logarithmic time.
//
// Nodes are shared through atomic reference counts and copied only when
// written while shared: copying a tree is constant time, and slicing or
// appending reuses every untouched subtree. A tree value and its cursors are
// single-owner; a copy may be handed to another thread.
//
//   auto tree = SumTree<Item>::from_items(items);
//   auto cursor = tree.cursor<Count>();
//   cursor.seek(Count{10}, SeekBias::Pass);  // now on item 10

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "sum_tree/contract.h"
#include "sum_tree/dimension.h"

namespace sum_tree {

// A node holds at most 2 × kBranchBase entries; one with fewer than
// kBranchBase is underflowing and gets merged into a neighbour rather than
// attached as a child.
inline constexpr size_t kBranchBase = 6;
inline constexpr size_t kMaxEntries = 2 * kBranchBase;

template <class T>
class SumTree;
template <class T, class D>
class Cursor;

namespace detail {

template <class V>
using Entries = boost::container::static_vector<V, kMaxEntries>;

// A leaf (height 0) keeps items with their summaries; an internal node keeps
// child trees with theirs. Only the vectors of its own kind are filled.
template <class T>
struct Node {
  using Summary = typename T::Summary;

  uint8_t height = 0;
  Summary summary = Summary::zero();
  Entries<T> items;
  Entries<Summary> item_summaries;
  Entries<SumTree<T>> children;
  Entries<Summary> child_summaries;

  bool is_leaf() const { return height == 0; }
  size_t entry_count() const { return is_leaf() ? items.size() : children.size(); }
  const Entries<Summary>& entry_summaries() const { return is_leaf() ? item_summaries : child_summaries; }

  void recompute_summary() {
    summary = Summary::zero();
    for (const Summary& entry : entry_summaries()) summary.combine(entry);
  }
};

}  // namespace detail

template <class T, class D>
struct FindResult;

template <class T>
class SumTree {
 public:
  using Summary = typename T::Summary;
  using Node = detail::Node<T>;

  // The empty tree.
  SumTree() : root_(empty_root()) {}
  // Wraps a finished node; used by the slice aggregate to add its leaves.
  explicit SumTree(std::shared_ptr<Node> root) : root_(std::move(root)) {}

  template <class Range>
  static SumTree from_items(Range&& items);

  template <class Range>
  void extend_items(Range&& items) {
    append(from_items(std::forward<Range>(items)));
  }

  // Appends `other` after this tree.
  void append(SumTree other);

  const Summary& summary() const { return root_->summary; }
  bool is_empty() const { return root_->is_leaf() && root_->items.empty(); }
  uint8_t height() const { return root_->height; }
  const Node& root() const { return *root_; }

  template <class D>
  Cursor<T, D> cursor() const {
    return Cursor<T, D>(*this);
  }

  // A cursor-free lookup of the item containing `target`, with the positions
  // at its start and end.
  template <class D, class Target>
  FindResult<T, D> find(const Target& target, SeekBias bias) const;

  // Calls `visit(node, depth)` for every node, parents before children.
  template <class Visit>
  void for_each_node(Visit&& visit, size_t depth = 0) const {
    visit(*root_, depth);
    for (const SumTree& child : root_->children) child.for_each_node(visit, depth + 1);
  }

 private:
  static std::shared_ptr<Node> empty_root() {
    static const std::shared_ptr<Node> empty = std::make_shared<Node>();
    return empty;
  }

  Node& make_mut() {
    if (root_.use_count() > 1) root_ = std::make_shared<Node>(*root_);
    return *root_;
  }

  static SumTree from_child_trees(SumTree left, SumTree right);
  std::optional<SumTree> push_tree_recursive(SumTree other);
  static std::optional<SumTree> append_large(SumTree left, SumTree& right);
  static std::optional<SumTree> merge_into_right(SumTree left, SumTree& right);

  std::shared_ptr<Node> root_;
};

template <class T, class D>
struct FindResult {
  D start;
  D end;
  // Borrowed from the tree; null when the target lies beyond the last item.
  const T* item;
};

template <class T>
template <class Range>
SumTree<T> SumTree<T>::from_items(Range&& items) {
  std::vector<SumTree> level;
  std::shared_ptr<Node> leaf;
  for (auto&& item : items) {
    if (!leaf) leaf = std::make_shared<Node>();
    Summary summary = item.summarize();
    leaf->summary.combine(summary);
    leaf->item_summaries.push_back(std::move(summary));
    leaf->items.push_back(std::forward<decltype(item)>(item));
    if (leaf->items.size() == kMaxEntries) level.emplace_back(std::move(leaf));
  }
  if (leaf) level.emplace_back(std::move(leaf));
  if (level.empty()) return SumTree();

  uint8_t height = 0;
  while (level.size() > 1) {
    ++height;
    std::vector<SumTree> parents;
    for (size_t start = 0; start < level.size(); start += kMaxEntries) {
      auto parent = std::make_shared<Node>();
      parent->height = height;
      for (size_t i = start; i < std::min(start + kMaxEntries, level.size()); ++i) {
        parent->summary.combine(level[i].summary());
        parent->child_summaries.push_back(level[i].summary());
        parent->children.push_back(std::move(level[i]));
      }
      parents.emplace_back(std::move(parent));
    }
    level = std::move(parents);
  }
  return std::move(level.front());
}

template <class T>
void SumTree<T>::append(SumTree other) {
  if (is_empty()) {
    *this = std::move(other);
    return;
  }
  if (other.is_empty()) return;
  if (!other.root_->is_leaf() && height() < other.height()) {
    SumTree left = std::move(*this);
    std::optional<SumTree> node = append_large(std::move(left), other);
    *this = node ? from_child_trees(std::move(*node), std::move(other)) : std::move(other);
    return;
  }
  if (std::optional<SumTree> split = push_tree_recursive(std::move(other))) {
    *this = from_child_trees(std::move(*this), std::move(*split));
  }
}

template <class T>
SumTree<T> SumTree<T>::from_child_trees(SumTree left, SumTree right) {
  auto node = std::make_shared<Node>();
  node->height = static_cast<uint8_t>(left.height() + 1);
  node->summary = left.summary();
  node->summary.combine(right.summary());
  node->child_summaries.push_back(left.summary());
  node->child_summaries.push_back(right.summary());
  node->children.push_back(std::move(left));
  node->children.push_back(std::move(right));
  return SumTree(std::move(node));
}

namespace detail {

// Moves `count` entries of one kind from the front of `joined` into `node`.
template <class V>
void take_front(Entries<V>& into, boost::container::static_vector<V, 2 * kMaxEntries>& joined, size_t from,
                size_t count) {
  into.clear();
  for (size_t i = from; i < from + count; ++i) into.push_back(std::move(joined[i]));
}

// Replaces the entries of `left` and `right` (same kind and height) by
// `joined_*`, the first `split` going left.
template <class T>
void distribute(Node<T>& left, Node<T>& right, auto& joined_entries, auto& joined_summaries, size_t split) {
  size_t rest = joined_entries.size() - split;
  if constexpr (std::is_same_v<typename std::decay_t<decltype(joined_entries)>::value_type, T>) {
    take_front(left.items, joined_entries, 0, split);
    take_front(right.items, joined_entries, split, rest);
    take_front(left.item_summaries, joined_summaries, 0, split);
    take_front(right.item_summaries, joined_summaries, split, rest);
  } else {
    take_front(left.children, joined_entries, 0, split);
    take_front(right.children, joined_entries, split, rest);
    take_front(left.child_summaries, joined_summaries, 0, split);
    take_front(right.child_summaries, joined_summaries, split, rest);
  }
  left.recompute_summary();
  right.recompute_summary();
}

template <class V>
using Joined = boost::container::static_vector<V, 2 * kMaxEntries>;

}  // namespace detail

template <class T>
std::optional<SumTree<T>> SumTree<T>::push_tree_recursive(SumTree other) {
  Node& node = make_mut();
  if (!node.is_leaf()) {
    node.summary.combine(other.summary());
    detail::Entries<SumTree> added;
    detail::Entries<Summary> added_summaries;
    uint8_t delta = static_cast<uint8_t>(node.height - other.height());
    if (delta == 0) {
      if (other.root_->is_leaf()) detail::fail_leaf_has_no_children();
      for (size_t i = 0; i < other.root_->children.size(); ++i) {
        added.push_back(other.root_->children[i]);
        added_summaries.push_back(other.root_->child_summaries[i]);
      }
    } else if (delta == 1 && other.root_->entry_count() >= kBranchBase) {
      added_summaries.push_back(other.summary());
      added.push_back(std::move(other));
    } else {
      std::optional<SumTree> split = node.children.back().push_tree_recursive(std::move(other));
      node.child_summaries.back() = node.children.back().summary();
      if (split) {
        added_summaries.push_back(split->summary());
        added.push_back(std::move(*split));
      }
    }
    if (node.children.size() + added.size() <= kMaxEntries) {
      for (size_t i = 0; i < added.size(); ++i) {
        node.children.push_back(std::move(added[i]));
        node.child_summaries.push_back(std::move(added_summaries[i]));
      }
      return std::nullopt;
    }
    detail::Joined<SumTree> joined(std::make_move_iterator(node.children.begin()),
                                   std::make_move_iterator(node.children.end()));
    detail::Joined<Summary> joined_summaries(node.child_summaries.begin(), node.child_summaries.end());
    for (size_t i = 0; i < added.size(); ++i) {
      joined.push_back(std::move(added[i]));
      joined_summaries.push_back(std::move(added_summaries[i]));
    }
    auto right = std::make_shared<Node>();
    right->height = node.height;
    detail::distribute(node, *right, joined, joined_summaries, (joined.size() + 1) / 2);
    return SumTree(std::move(right));
  }

  if (!other.root_->is_leaf()) detail::fail_internal_has_no_items();
  const Node& tail = *other.root_;
  if (node.items.size() + tail.items.size() <= kMaxEntries) {
    node.summary.combine(tail.summary);
    node.items.insert(node.items.end(), tail.items.begin(), tail.items.end());
    node.item_summaries.insert(node.item_summaries.end(), tail.item_summaries.begin(), tail.item_summaries.end());
    return std::nullopt;
  }
  detail::Joined<T> joined(std::make_move_iterator(node.items.begin()), std::make_move_iterator(node.items.end()));
  detail::Joined<Summary> joined_summaries(node.item_summaries.begin(), node.item_summaries.end());
  joined.insert(joined.end(), tail.items.begin(), tail.items.end());
  joined_summaries.insert(joined_summaries.end(), tail.item_summaries.begin(), tail.item_summaries.end());
  auto right = std::make_shared<Node>();
  detail::distribute(node, *right, joined, joined_summaries, (joined.size() + 1) / 2);
  return SumTree(std::move(right));
}

template <class T>
std::optional<SumTree<T>> SumTree<T>::append_large(SumTree left, SumTree& right) {
  if (left.height() == right.height()) {
    if (left.root_->entry_count() >= kBranchBase) return left;
    return merge_into_right(std::move(left), right);
  }
  if (right.root_->is_leaf()) detail::fail_unreachable("append_large: a taller tree must be internal");
  Node& node = right.make_mut();
  Summary total = left.summary();
  total.combine(node.summary);
  node.summary = std::move(total);
  std::optional<SumTree> returned = append_large(std::move(left), node.children.front());
  node.child_summaries.front() = node.children.front().summary();
  if (!returned) return std::nullopt;
  if (node.children.size() == kMaxEntries) {
    auto sibling = std::make_shared<Node>();
    sibling->height = node.height;
    sibling->child_summaries.push_back(returned->summary());
    sibling->children.push_back(std::move(*returned));
    for (size_t i = 0; i < kBranchBase; ++i) {
      sibling->children.push_back(std::move(node.children[i]));
      sibling->child_summaries.push_back(std::move(node.child_summaries[i]));
    }
    node.children.erase(node.children.begin(), node.children.begin() + kBranchBase);
    node.child_summaries.erase(node.child_summaries.begin(), node.child_summaries.begin() + kBranchBase);
    sibling->recompute_summary();
    node.recompute_summary();
    return SumTree(std::move(sibling));
  }
  node.child_summaries.insert(node.child_summaries.begin(), returned->summary());
  node.children.insert(node.children.begin(), std::move(*returned));
  return std::nullopt;
}

template <class T>
std::optional<SumTree<T>> SumTree<T>::merge_into_right(SumTree left, SumTree& right) {
  const Node& from = *left.root_;
  Node& node = right.make_mut();
  if (from.is_leaf() != node.is_leaf()) detail::fail_unreachable("merge_into_right: nodes of different kinds");
  size_t total = from.entry_count() + node.entry_count();
  if (total <= kMaxEntries) {
    if (node.is_leaf()) {
      node.items.insert(node.items.begin(), from.items.begin(), from.items.end());
      node.item_summaries.insert(node.item_summaries.begin(), from.item_summaries.begin(), from.item_summaries.end());
    } else {
      node.children.insert(node.children.begin(), from.children.begin(), from.children.end());
      node.child_summaries.insert(node.child_summaries.begin(), from.child_summaries.begin(),
                                  from.child_summaries.end());
    }
    Summary combined = from.summary;
    combined.combine(node.summary);
    node.summary = std::move(combined);
    return std::nullopt;
  }
  auto moved = std::make_shared<Node>();
  moved->height = node.height;
  size_t split = (total + 1) / 2;
  if (node.is_leaf()) {
    detail::Joined<T> joined(from.items.begin(), from.items.end());
    joined.insert(joined.end(), std::make_move_iterator(node.items.begin()), std::make_move_iterator(node.items.end()));
    detail::Joined<Summary> summaries(from.item_summaries.begin(), from.item_summaries.end());
    summaries.insert(summaries.end(), node.item_summaries.begin(), node.item_summaries.end());
    detail::distribute(*moved, node, joined, summaries, split);
  } else {
    detail::Joined<SumTree> joined(from.children.begin(), from.children.end());
    joined.insert(joined.end(), std::make_move_iterator(node.children.begin()),
                  std::make_move_iterator(node.children.end()));
    detail::Joined<Summary> summaries(from.child_summaries.begin(), from.child_summaries.end());
    summaries.insert(summaries.end(), node.child_summaries.begin(), node.child_summaries.end());
    detail::distribute(*moved, node, joined, summaries, split);
  }
  return SumTree(std::move(moved));
}

namespace detail {

template <class Target, class D>
bool passes(const Target& target, const D& end, SeekBias bias) {
  auto order = target.cmp(end);
  return order > 0 || (order == 0 && bias == SeekBias::Pass);
}

}  // namespace detail

template <class T>
template <class D, class Target>
FindResult<T, D> SumTree<T>::find(const Target& target, SeekBias bias) const {
  D total = dimension_of<D>(summary());
  if (detail::passes(target, total, bias)) return {total, total, nullptr};
  D start = D::zero();
  const Node* node = root_.get();
  while (!node->is_leaf()) {
    const Node* next = nullptr;
    for (size_t i = 0; i < node->children.size(); ++i) {
      D end = start;
      advance_dimension(end, node->child_summaries[i]);
      if (!detail::passes(target, end, bias)) {
        next = node->children[i].root_.get();
        break;
      }
      start = std::move(end);
    }
    if (next == nullptr) return {start, start, nullptr};
    node = next;
  }
  for (size_t i = 0; i < node->items.size(); ++i) {
    D end = start;
    advance_dimension(end, node->item_summaries[i]);
    if (!detail::passes(target, end, bias)) return {std::move(start), std::move(end), &node->items[i]};
    start = std::move(end);
  }
  return {start, start, nullptr};
}

}  // namespace sum_tree

#include "sum_tree/cursor.h"
