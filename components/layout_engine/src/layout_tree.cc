#include "layout_engine/layout_tree.h"

#include <fmt/format.h>

#include <limits>

#include "layout_pass.h"
#include "util/fatal.h"

namespace layout_engine {

std::vector<TrackSizing> repeat_tracks(std::uint16_t count, TrackSizing track) {
  return std::vector<TrackSizing>(count, track);
}

LayoutTree::LayoutTree(std::size_t capacity) { nodes_.reserve(capacity); }

NodeId LayoutTree::add_node(Style&& style) {
  if (live_ >= std::numeric_limits<std::uint32_t>::max()) util::fatal("layout tree is full");
  if (live_ == nodes_.size()) nodes_.emplace_back();
  detail::Node& node = nodes_[live_];
  node.style = std::move(style);
  node.children.clear();
  node.parent = detail::kNoParent;
  node.has_context = false;
  node.context = 0;
  node.cache.clear();
  node.unrounded = {};
  node.rounded = {};
  return NodeId{static_cast<std::uint32_t>(live_++), generation_};
}

std::uint32_t LayoutTree::checked(NodeId id, const char* what) const {
  if (!contains(id)) util::fatal(fmt::format("{}: stale or unknown layout node {}", what, id.to_bits()));
  return id.index;
}

NodeId LayoutTree::new_leaf(Style style) { return add_node(std::move(style)); }

NodeId LayoutTree::new_leaf_with_context(Style style, std::uint64_t context) {
  NodeId id = add_node(std::move(style));
  nodes_[id.index].has_context = true;
  nodes_[id.index].context = context;
  return id;
}

NodeId LayoutTree::new_with_children(Style style, std::span<const NodeId> children) {
  for (NodeId child : children) checked(child, "new_with_children");
  NodeId id = add_node(std::move(style));
  attach(id.index, children);
  return id;
}

void LayoutTree::attach(std::uint32_t parent, std::span<const NodeId> children) {
  auto& list = nodes_[parent].children;
  list.reserve(children.size());
  for (NodeId child : children) {
    std::uint32_t index = checked(child, "attach");
    if (nodes_[index].parent != detail::kNoParent || index == parent) util::fatal("layout node already has a parent");
    nodes_[index].parent = parent;
    list.push_back(index);
  }
}

const Style& LayoutTree::style(NodeId id) const { return nodes_[checked(id, "style")].style; }

void LayoutTree::set_style(NodeId id, Style style) {
  std::uint32_t index = checked(id, "set_style");
  nodes_[index].style = std::move(style);
  invalidate_upwards(index);
}

void LayoutTree::set_children(NodeId id, std::span<const NodeId> children) {
  std::uint32_t index = checked(id, "set_children");
  for (std::uint32_t old : nodes_[index].children) nodes_[old].parent = detail::kNoParent;
  nodes_[index].children.clear();
  attach(index, children);
  invalidate_upwards(index);
}

void LayoutTree::mark_dirty(NodeId id) { invalidate_upwards(checked(id, "mark_dirty")); }

void LayoutTree::invalidate_upwards(std::uint32_t index) {
  while (index != detail::kNoParent) {
    nodes_[index].cache.clear();
    index = nodes_[index].parent;
  }
}

std::optional<NodeId> LayoutTree::parent(NodeId id) const {
  std::uint32_t p = nodes_[checked(id, "parent")].parent;
  if (p == detail::kNoParent) return std::nullopt;
  return NodeId{p, generation_};
}

std::size_t LayoutTree::child_count(NodeId id) const { return nodes_[checked(id, "child_count")].children.size(); }

NodeId LayoutTree::child_at(NodeId id, std::size_t index) const {
  const auto& children = nodes_[checked(id, "child_at")].children;
  if (index >= children.size()) util::fatal("layout child index out of range");
  return NodeId{children[index], generation_};
}

void LayoutTree::clear() {
  live_ = 0;
  if (++generation_ == 0) generation_ = 1;
}

const Layout& LayoutTree::layout(NodeId id) const {
  const detail::Node& node = nodes_[checked(id, "layout")];
  return rounding_ ? node.rounded : node.unrounded;
}

const Layout& LayoutTree::unrounded_layout(NodeId id) const { return nodes_[checked(id, "layout")].unrounded; }

void LayoutTree::compute_layout(NodeId root, Size<AvailableSpace> available, MeasureFunction measure) {
  std::uint32_t index = checked(root, "compute_layout");
  detail::LayoutPass pass(*this, measure);
  pass.layout_root(index, available);
  if (rounding_) pass.round(index);
}

}  // namespace layout_engine
