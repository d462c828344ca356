#pragma once
// One run of `LayoutTree::compute_layout`: the recursive layout of a node
// under given constraints, with the per-node caches, and the algorithms of
// each display kind.

#include <functional>
#include <optional>

#include "layout_engine/layout_tree.h"

namespace layout_engine::detail {

enum class RunMode : unsigned char {
  PerformLayout,  // size the node and place its children
  ComputeSize,    // only the node's size (and baseline when asked)
};

struct LayoutInput {
  RunMode run_mode = RunMode::ComputeSize;
  SizingMode sizing_mode = SizingMode::InherentSize;
  bool need_baseline = false;
  // Border-box sizes the parent has fixed; they are taken as they are.
  Size<std::optional<float>> known;
  // The containing block, for percentages.
  Size<std::optional<float>> parent_size;
  // Space for the node's margin box.
  Size<AvailableSpace> available{AvailableSpace::max_content(), AvailableSpace::max_content()};
};

// The node's own sizes from its style and what the parent fixed.
struct BoxSizes {
  Size<std::optional<float>> size;  // border box, clamped
  Size<std::optional<float>> min;
  Size<std::optional<float>> max;
  Edges<float> padding;
  Edges<float> border;
  Edges<float> pb;      // padding + border
  Size<float> gutter;   // scroll bars
  Edges<float> margin;  // auto as zero
  // A height that comes from the width through the aspect ratio; the content
  // may still make the box taller (`size.height` is left unset for it).
  std::optional<float> ratio_height;
};

struct GridSetup;

enum class IntrinsicKind : unsigned char { MinContent, MaxContent };

class LayoutPass {
 public:
  LayoutPass(LayoutTree& tree, MeasureFunction measure) : tree_(tree), measure_(measure) {}

  void layout_root(std::uint32_t root, Size<AvailableSpace> available);
  void round(std::uint32_t root);

 private:
  Node& node(std::uint32_t i) { return tree_.nodes_[i]; }
  NodeId id(std::uint32_t i) const { return NodeId{i, tree_.generation_}; }

  LayoutOutput compute(std::uint32_t i, const LayoutInput& in);
  LayoutOutput dispatch(std::uint32_t i, const LayoutInput& in);
  void set_layout(std::uint32_t i, Point<float> location, Size<float> size);
  void hide(std::uint32_t i);

  BoxSizes box_sizes(const Style& s, const LayoutInput& in);
  // The border-box width of a box whose width is not fixed: its min- or
  // max-content width, or CSS fit-content in a definite space.
  float fit_width(const BoxSizes& b, const LayoutInput& in, const std::function<float(IntrinsicKind)>& inner);
  // A child's min- or max-content width plus its margins (its contribution).
  float outer_intrinsic_width(std::uint32_t child, IntrinsicKind kind);
  void apply_relative_offset(std::uint32_t child, Size<std::optional<float>> cb);

  LayoutOutput leaf(std::uint32_t i, const LayoutInput& in);
  LayoutOutput block(std::uint32_t i, const LayoutInput& in);
  float block_intrinsic_width(std::uint32_t i, IntrinsicKind kind);
  LayoutOutput flex(std::uint32_t i, const LayoutInput& in);
  float flex_intrinsic_width(std::uint32_t i, IntrinsicKind kind);
  LayoutOutput grid(std::uint32_t i, const LayoutInput& in);
  float grid_intrinsic_width(std::uint32_t i, IntrinsicKind kind);
  void grid_setup(std::uint32_t i, GridSetup& setup);

  // Places the absolutely positioned children of `i` (border-box size `size`);
  // `static_position` gives where a child with auto insets goes, from its
  // margin-box size.
  using StaticPosition = std::function<Point<float>(std::size_t child_order, std::uint32_t child, Size<float> outer)>;
  void layout_absolute_children(std::uint32_t i, const BoxSizes& b, Size<float> size,
                                const StaticPosition& static_position);

  void round_node(std::uint32_t i, float parent_x, float parent_y, float parent_rx, float parent_ry);

  LayoutTree& tree_;
  MeasureFunction measure_;
};

}  // namespace layout_engine::detail
