#pragma once
// The layout engine: a tree of boxes with styles, laid out by CSS block, flex
// and grid rules and absolute positioning.
//
// A `LayoutTree` owns its nodes. Nodes are created bottom-up (a parent with
// the ids of its children) and live until `clear`, which invalidates every id
// handed out before it; using such an id is fatal. Leaves may carry a context
// value: those are sized by the measure function given to `compute_layout`
// (text, lists), the others have no content.
//
// Every node keeps a cache of the sizes it was asked for. Re-running
// `compute_layout` on an unchanged tree reuses them; `set_style`,
// `set_children` and `mark_dirty` drop the caches of the node and of its
// ancestors. A leaf whose measured content changed needs `mark_dirty`.
//
// With rounding on (the default) every box is snapped to whole units so that
// boxes which touch before rounding still touch after it.
//
//   LayoutTree tree;
//   NodeId text = tree.new_leaf_with_context(Style{}, 7);
//   NodeId root = tree.new_with_children(root_style, {&text, 1});
//   tree.compute_layout(root, {AvailableSpace::definite(800), AvailableSpace::definite(600)}, measure);
//   Layout box = tree.layout(text);  // location relative to the parent
//
// Not thread-safe: one thread uses a tree at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "layout_engine/function_ref.h"
#include "layout_engine/geometry.h"
#include "layout_engine/style.h"

namespace layout_engine {

// A node key: a slot index and the generation of the tree it belongs to.
struct NodeId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  std::uint64_t to_bits() const { return (std::uint64_t{generation} << 32) | index; }
  static NodeId from_bits(std::uint64_t bits) {
    return {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  }
  bool operator==(const NodeId&) const = default;
};

// A node's box: its border-box size and its location relative to the parent's
// border-box origin.
struct Layout {
  Point<float> location;
  Size<float> size;
  bool operator==(const Layout&) const = default;
};

// Sizes a leaf that carries a context: gets the leaf, its context, the content
// size already fixed per axis and the space available for the content; returns
// the content size (padding and borders are the engine's business).
using MeasureFunction = FunctionRef<Size<float>(NodeId node, std::uint64_t context,
                                                Size<std::optional<float>> known, Size<AvailableSpace> available)>;

namespace detail {

enum class SizingMode : unsigned char { ContentSize, InherentSize };

struct LayoutOutput {
  Size<float> size;
  std::optional<float> first_baseline;  // from the top of the border box
};

struct CacheEntry {
  Size<std::optional<float>> known;
  Size<std::optional<float>> parent_size;
  Size<AvailableSpace> available;
  SizingMode mode = SizingMode::InherentSize;
  bool with_baseline = false;
  LayoutOutput output;
};

// Results of earlier layouts of one node under different constraints. A
// parent asks a child a handful of questions (min- and max-content, base and
// cross sizes); more slots cost more memory traffic than they save.
struct NodeCache {
  static constexpr std::size_t kMeasureSlots = 4;
  std::optional<CacheEntry> final_layout;
  CacheEntry measures[kMeasureSlots];
  std::uint8_t measure_count = 0;
  std::uint8_t next_slot = 0;

  void clear() {
    final_layout.reset();
    measure_count = 0;
    next_slot = 0;
  }
};

inline constexpr std::uint32_t kNoParent = 0xffffffffu;

struct Node {
  Style style;
  std::vector<std::uint32_t> children;
  std::uint32_t parent = kNoParent;
  bool has_context = false;
  std::uint64_t context = 0;
  NodeCache cache;
  Layout unrounded;
  Layout rounded;
};

class LayoutPass;

}  // namespace detail

class LayoutTree {
 public:
  LayoutTree() : LayoutTree(16) {}
  explicit LayoutTree(std::size_t capacity);

  NodeId new_leaf(Style style);
  NodeId new_leaf_with_context(Style style, std::uint64_t context);
  // Children are attached in the order given; each must have no parent yet.
  NodeId new_with_children(Style style, std::span<const NodeId> children);

  const Style& style(NodeId id) const;
  void set_style(NodeId id, Style style);
  // Replaces the children of `id`; the old ones lose their parent.
  void set_children(NodeId id, std::span<const NodeId> children);
  void mark_dirty(NodeId id);

  std::optional<NodeId> parent(NodeId id) const;
  std::size_t child_count(NodeId id) const;
  NodeId child_at(NodeId id, std::size_t index) const;
  bool contains(NodeId id) const { return id.generation == generation_ && id.index < live_; }
  std::size_t node_count() const { return live_; }

  // Drops every node; ids from before are stale afterwards.
  void clear();

  void set_rounding(bool on) { rounding_ = on; }
  bool rounding() const { return rounding_; }

  // Lays out the tree under `root` in the given space (the root is placed as a
  // block-level box of a containing block of that size).
  void compute_layout(NodeId root, Size<AvailableSpace> available, MeasureFunction measure);

  // The node's box from the last layout: rounded when rounding is on.
  const Layout& layout(NodeId id) const;
  const Layout& unrounded_layout(NodeId id) const;

 private:
  friend class detail::LayoutPass;

  NodeId add_node(Style&& style);
  std::uint32_t checked(NodeId id, const char* what) const;
  void attach(std::uint32_t parent, std::span<const NodeId> children);
  void invalidate_upwards(std::uint32_t index);

  std::vector<detail::Node> nodes_;
  std::size_t live_ = 0;
  std::uint32_t generation_ = 1;
  bool rounding_ = true;
};

}  // namespace layout_engine
