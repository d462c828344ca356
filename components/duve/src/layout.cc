#include "duve/layout.h"

#include "util/fatal.h"

namespace duve {
namespace le = layout_engine;

namespace {

// The engine's enums list the same variants in the same order as the style's.
template <class To, class From>
constexpr To same_variant(From value) {
  return static_cast<To>(static_cast<uint8_t>(value));
}
static_assert(static_cast<uint8_t>(Display::None) == static_cast<uint8_t>(le::Display::None));
static_assert(static_cast<uint8_t>(Overflow::Scroll) == static_cast<uint8_t>(le::Overflow::Scroll));
static_assert(static_cast<uint8_t>(AlignItems::Stretch) == static_cast<uint8_t>(le::AlignItems::Stretch));
static_assert(static_cast<uint8_t>(AlignContent::SpaceAround) == static_cast<uint8_t>(le::AlignContent::SpaceAround));
static_assert(static_cast<uint8_t>(FlexDirection::ColumnReverse) ==
              static_cast<uint8_t>(le::FlexDirection::ColumnReverse));
static_assert(static_cast<uint8_t>(FlexWrap::WrapReverse) == static_cast<uint8_t>(le::FlexWrap::WrapReverse));

struct Converter {
  float rem;
  float scale;

  float absolute(AbsoluteLength length) const {
    return length.kind == AbsoluteLength::Kind::Pixels ? length.value * scale : length.value * rem * scale;
  }
  le::LengthPercentage definite(DefiniteLength length) const {
    if (length.is_fraction()) return le::LengthPercentage::percent(length.value);
    return le::LengthPercentage::length(absolute(*length.absolute()));
  }
  le::Dimension dimension(Length length) const {
    if (length.is_auto()) return le::Dimension::automatic();
    auto d = *length.definite();
    if (d.is_fraction()) return le::Dimension::percent(d.value);
    return le::Dimension::length(absolute(*d.absolute()));
  }
  le::Size<le::Dimension> size(const Size<Length>& s) const { return {dimension(s.width), dimension(s.height)}; }
  le::Edges<le::Dimension> edges(const Edges<Length>& e) const {
    return {dimension(e.top), dimension(e.right), dimension(e.bottom), dimension(e.left)};
  }
};

le::GridPlacement placement(GridPlacement p) {
  switch (p.kind) {
    case GridPlacement::Kind::Line: return le::GridPlacement::line(p.line);
    case GridPlacement::Kind::Span: return le::GridPlacement::span(p.span);
    case GridPlacement::Kind::Auto: break;
  }
  return le::GridPlacement::automatic();
}

}  // namespace

le::Style to_engine_style(const Style& style, Pixels rem_size, float scale_factor) {
  Converter c{rem_size.value, scale_factor};
  le::Style out;
  out.display = same_variant<le::Display>(style.display);
  out.overflow = {same_variant<le::Overflow>(style.overflow.x), same_variant<le::Overflow>(style.overflow.y)};
  out.scrollbar_width = c.absolute(style.scrollbar_width);
  out.position = same_variant<le::Position>(style.position);
  out.inset = c.edges(style.inset);
  out.size = c.size(style.size);
  out.min_size = c.size(style.min_size);
  out.max_size = c.size(style.max_size);
  out.aspect_ratio = style.aspect_ratio;
  out.margin = c.edges(style.margin);
  out.padding = {c.definite(style.padding.top), c.definite(style.padding.right), c.definite(style.padding.bottom),
                 c.definite(style.padding.left)};
  out.border = {c.absolute(style.border_widths.top), c.absolute(style.border_widths.right),
                c.absolute(style.border_widths.bottom), c.absolute(style.border_widths.left)};
  if (style.align_items) out.align_items = same_variant<le::AlignItems>(*style.align_items);
  if (style.align_self) out.align_self = same_variant<le::AlignSelf>(*style.align_self);
  if (style.align_content) out.align_content = same_variant<le::AlignContent>(*style.align_content);
  if (style.justify_content) out.justify_content = same_variant<le::JustifyContent>(*style.justify_content);
  out.gap = {c.definite(style.gap.width), c.definite(style.gap.height)};
  out.flex_direction = same_variant<le::FlexDirection>(style.flex_direction);
  out.flex_wrap = same_variant<le::FlexWrap>(style.flex_wrap);
  out.flex_basis = c.dimension(style.flex_basis);
  out.flex_grow = style.flex_grow;
  out.flex_shrink = style.flex_shrink;
  if (style.grid_rows) out.grid_template_rows = le::repeat_tracks(*style.grid_rows, le::TrackSizing::fixed_fr(0, 1));
  if (style.grid_cols_auto) {
    out.grid_template_columns = le::repeat_tracks(*style.grid_cols_auto, le::TrackSizing::max_content());
  } else if (style.grid_cols_min_content) {
    out.grid_template_columns = le::repeat_tracks(*style.grid_cols_min_content, le::TrackSizing::min_content_fr(1));
  } else if (style.grid_cols) {
    out.grid_template_columns = le::repeat_tracks(*style.grid_cols, le::TrackSizing::fixed_fr(0, 1));
  }
  if (style.grid_location) {
    out.grid_row = {placement(style.grid_location->row.start), placement(style.grid_location->row.end)};
    out.grid_column = {placement(style.grid_location->column.start), placement(style.grid_location->column.end)};
  }
  return out;
}

LayoutEngine::LayoutEngine() { tree_.set_rounding(true); }

LayoutId LayoutEngine::request_layout(const Style& style, Pixels rem_size, float scale_factor,
                                      std::span<const LayoutId> children) {
  le::Style engine_style = to_engine_style(style, rem_size, scale_factor);
  if (children.empty()) return LayoutId{tree_.new_leaf(std::move(engine_style)).to_bits()};
  std::vector<le::NodeId> nodes;
  nodes.reserve(children.size());
  for (LayoutId child : children) nodes.push_back(node(child));
  return LayoutId{tree_.new_with_children(std::move(engine_style), nodes).to_bits()};
}

LayoutId LayoutEngine::request_measured_layout(const Style& style, Pixels rem_size, float scale_factor,
                                               MeasureFunction measure) {
  uint64_t context = node_contexts_.size();
  node_contexts_.push_back(std::move(measure));
  return LayoutId{tree_.new_leaf_with_context(to_engine_style(style, rem_size, scale_factor), context).to_bits()};
}

void LayoutEngine::compute_layout(LayoutId root, Size<AvailableSpace> available, float scale_factor, Window& window,
                                  App& app) {
  if (!tree_.contains(node(root))) util::fatal("unknown layout id");
  if (!laid_out_roots_.insert(root.bits).second) {
    // Laid out again in the same frame: the cached bounds below it are stale.
    std::vector<le::NodeId> stack{node(root)};
    while (!stack.empty()) {
      le::NodeId at = stack.back();
      stack.pop_back();
      absolute_bounds_cache_.erase(at.to_bits());
      for (size_t i = 0, n = tree_.child_count(at); i < n; ++i) stack.push_back(tree_.child_at(at, i));
    }
  }
  auto to_engine = [scale_factor](AvailableSpace space) {
    switch (space.kind) {
      case AvailableSpace::Kind::Definite: return le::AvailableSpace::definite(space.value.value * scale_factor);
      case AvailableSpace::Kind::MinContent: return le::AvailableSpace::min_content();
      case AvailableSpace::Kind::MaxContent: break;
    }
    return le::AvailableSpace::max_content();
  };
  auto from_engine = [scale_factor](le::AvailableSpace space) {
    switch (space.kind) {
      case le::AvailableSpace::Kind::Definite: return AvailableSpace::definite(px(space.value / scale_factor));
      case le::AvailableSpace::Kind::MinContent: return AvailableSpace::min_content();
      case le::AvailableSpace::Kind::MaxContent: break;
    }
    return AvailableSpace::max_content();
  };
  auto measure = [&](le::NodeId, uint64_t context, le::Size<std::optional<float>> known,
                     le::Size<le::AvailableSpace> space) -> le::Size<float> {
    if (context >= node_contexts_.size()) return {0, 0};
    auto unscale = [scale_factor](std::optional<float> v) -> std::optional<Pixels> {
      if (!v) return std::nullopt;
      return px(*v / scale_factor);
    };
    Size<Pixels> size = node_contexts_[context]({unscale(known.width), unscale(known.height)},
                                                {from_engine(space.width), from_engine(space.height)}, window, app);
    return {size.width.value * scale_factor, size.height.value * scale_factor};
  };
  tree_.compute_layout(node(root), {to_engine(available.width), to_engine(available.height)}, measure);
}

Bounds<Pixels> LayoutEngine::layout_bounds(LayoutId id, float scale_factor) {
  if (auto it = absolute_bounds_cache_.find(id.bits); it != absolute_bounds_cache_.end()) return it->second;
  le::NodeId at = node(id);
  if (!tree_.contains(at)) util::fatal("unknown layout id");
  const le::Layout& layout = tree_.layout(at);
  Bounds<Pixels> bounds{{px(layout.location.x / scale_factor), px(layout.location.y / scale_factor)},
                        {px(layout.size.width / scale_factor), px(layout.size.height / scale_factor)}};
  if (auto parent = tree_.parent(at)) {
    Bounds<Pixels> parent_bounds = layout_bounds(LayoutId{parent->to_bits()}, scale_factor);
    bounds.origin = bounds.origin + parent_bounds.origin;
  }
  absolute_bounds_cache_.emplace(id.bits, bounds);
  return bounds;
}

void LayoutEngine::clear() {
  tree_.clear();
  node_contexts_.clear();
  absolute_bounds_cache_.clear();
  laid_out_roots_.clear();
}

}  // namespace duve
