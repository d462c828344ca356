#pragma once
// Seek aggregates: what a cursor does with everything it passes while seeking.
// `begin_leaf`/`end_leaf` bracket the items passed inside one leaf;
// `push_item` and `push_tree` receive each passed item or whole subtree.

#include <memory>

#include "sum_tree/sum_tree.h"

namespace sum_tree {

// Plain seeks watch nothing.
struct NoopAggregate {
  void begin_leaf() {}
  void end_leaf() {}
  template <class T, class S>
  void push_item(const T&, const S&) {}
  template <class Tree, class S>
  void push_tree(const Tree&, const S&) {}
};

// Combines the summaries of everything passed.
template <class S>
struct SummarySeekAggregate {
  S summary = S::zero();

  void begin_leaf() {}
  void end_leaf() {}
  template <class T>
  void push_item(const T&, const S& item_summary) {
    summary.combine(item_summary);
  }
  template <class Tree>
  void push_tree(const Tree&, const S& tree_summary) {
    summary.combine(tree_summary);
  }
};

// Builds a tree of everything passed: passed items are copied into leaves of
// up to 12, passed subtrees are shared whole.
template <class T>
class SliceSeekAggregate {
 public:
  using Summary = typename T::Summary;
  using Node = detail::Node<T>;

  void begin_leaf() {}

  void end_leaf() {
    if (!leaf_ || leaf_->items.empty()) return;
    tree_.append(SumTree<T>(std::move(leaf_)));
    leaf_.reset();
  }

  void push_item(const T& item, const Summary& summary) {
    if (!leaf_) leaf_ = std::make_shared<Node>();
    if (leaf_->items.size() == kMaxEntries) detail::fail_unreachable("slice leaf overflow");
    leaf_->items.push_back(item);
    leaf_->item_summaries.push_back(summary);
    leaf_->summary.combine(summary);
  }

  void push_tree(const SumTree<T>& tree, const Summary&) { tree_.append(tree); }

  SumTree<T> finish() {
    end_leaf();
    return std::move(tree_);
  }

 private:
  SumTree<T> tree_;
  std::shared_ptr<Node> leaf_;
};

}  // namespace sum_tree
