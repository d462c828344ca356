#pragma once
// `LayoutEngine`: a window's bridge to the flexbox and grid engine.
//
// During request layout every element turns its `Style` into an engine node
// and keeps the `LayoutId`; the window then lays out each root for the space
// it offers; prepaint and paint read absolute bounds back. The engine works
// in device pixels (rems resolved and lengths scaled when a node is made);
// everything outside it speaks logical `Pixels`. Results are rounded to whole
// device pixels.
//
//   LayoutId leaf = engine.request_layout(style, rem_size, scale, {});
//   LayoutId root = engine.request_layout(root_style, rem_size, scale, {&leaf, 1});
//   engine.compute_layout(root, {AvailableSpace::definite(px(800)), ...}, window, app);
//   Bounds<Pixels> b = engine.layout_bounds(leaf, scale);
//
// One per window, cleared after every frame; ids do not survive the clear.
// Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "duve/fwd.h"
#include "duve/geometry.h"
#include "duve/style.h"
#include "duve/units.h"
#include "layout_engine/layout_tree.h"
#include "util/unique_function.h"

namespace duve {

// The key of a layout node of the current frame.
struct LayoutId {
  uint64_t bits = 0;
  bool operator==(const LayoutId&) const = default;
};

// The space offered along one axis.
struct AvailableSpace {
  enum class Kind : uint8_t { Definite, MinContent, MaxContent };

  Kind kind = Kind::MaxContent;
  Pixels value;

  static constexpr AvailableSpace definite(Pixels v) { return {Kind::Definite, v}; }
  static constexpr AvailableSpace min_content() { return {Kind::MinContent, Pixels()}; }
  static constexpr AvailableSpace max_content() { return {Kind::MaxContent, Pixels()}; }

  // Same kind and, when definite, the same length (NaN is never equal).
  constexpr bool operator==(const AvailableSpace& o) const {
    return kind == o.kind && (kind != Kind::Definite || value.value == o.value.value);
  }
};

// The engine's node style for `style` at a rem size and scale factor.
layout_engine::Style to_engine_style(const Style& style, Pixels rem_size, float scale_factor);

class LayoutEngine {
 public:
  // Sizes a measured leaf: the axes the engine already fixed, the space
  // available, in logical pixels.
  using MeasureFunction =
      util::UniqueFunction<Size<Pixels>(Size<std::optional<Pixels>> known, Size<AvailableSpace> available,
                                        Window& window, App& app)>;

  LayoutEngine();

  // A leaf (no children) or a node over `children`, in order.
  LayoutId request_layout(const Style& style, Pixels rem_size, float scale_factor, std::span<const LayoutId> children);
  // A leaf sized by `measure`.
  LayoutId request_measured_layout(const Style& style, Pixels rem_size, float scale_factor, MeasureFunction measure);
  // Lays out the tree under `root` at the window's scale factor; measure
  // functions get the window.
  void compute_layout(LayoutId root, Size<AvailableSpace> available, float scale_factor, Window& window, App& app);
  // The node's bounds in window coordinates.
  Bounds<Pixels> layout_bounds(LayoutId id, float scale_factor);
  // Forgets every node of the frame.
  void clear();

  size_t node_count() const { return tree_.node_count(); }

 private:
  static layout_engine::NodeId node(LayoutId id) { return layout_engine::NodeId::from_bits(id.bits); }

  layout_engine::LayoutTree tree_{16};
  std::vector<MeasureFunction> node_contexts_;
  std::unordered_map<uint64_t, Bounds<Pixels>> absolute_bounds_cache_;
  std::unordered_set<uint64_t> laid_out_roots_;
};

}  // namespace duve
