// Block layout: children stacked from the top, each as wide as the content box
// unless it has a width of its own. Margins do not collapse.

#include <algorithm>
#include <vector>

#include "layout_pass.h"
#include "resolve.h"

namespace layout_engine::detail {

float LayoutPass::block_intrinsic_width(std::uint32_t i, IntrinsicKind kind) {
  float width = 0;
  for (std::uint32_t c : node(i).children) {
    const Style& cs = node(c).style;
    if (cs.display == Display::None || cs.position == Position::Absolute) continue;
    width = std::max(width, outer_intrinsic_width(c, kind));
  }
  return width;
}

LayoutOutput LayoutPass::block(std::uint32_t i, const LayoutInput& in) {
  const Style& s = node(i).style;
  BoxSizes b = box_sizes(s, in);
  if (in.run_mode == RunMode::ComputeSize && !in.need_baseline && b.size.width && b.size.height) {
    return {{*b.size.width, *b.size.height}, std::nullopt};
  }
  const float width = b.size.width ? *b.size.width
                                   : fit_width(b, in, [&](IntrinsicKind k) { return block_intrinsic_width(i, k); });
  const float inner_w = std::max(0.0f, width - b.pb.horizontal() - b.gutter.width);
  const std::optional<float> inner_h = sub(b.size.height, b.pb.vertical() + b.gutter.height);
  const Size<std::optional<float>> cb{inner_w, inner_h};
  const bool perform = in.run_mode == RunMode::PerformLayout;

  AvailableSpace child_avail_h = inner_h ? AvailableSpace::definite(*inner_h) : in.available.height;
  if (!inner_h && child_avail_h.is_definite()) {
    child_avail_h.value = std::max(0.0f, child_avail_h.value - b.margin.vertical() - b.pb.vertical() - b.gutter.height);
  }

  std::optional<float> baseline;
  float y = b.pb.top;
  std::vector<std::pair<std::uint32_t, float>> absolutes;  // child, static top
  const auto& children = node(i).children;
  for (std::uint32_t c : children) {
    const Style& cs = node(c).style;
    if (cs.display == Display::None) {
      if (perform) hide(c);
      continue;
    }
    if (cs.position == Position::Absolute) {
      absolutes.emplace_back(c, y);
      continue;
    }
    const Edges<float> margin = resolve_margin(cs, inner_w);
    const Edges<bool> autos = margin_auto(cs);

    LayoutInput child;
    child.run_mode = in.run_mode;
    child.need_baseline = perform || (in.need_baseline && !baseline);
    child.parent_size = cb;
    child.available = {AvailableSpace::definite(inner_w), child_avail_h};
    const bool height_sets_width =
        cs.aspect_ratio && *cs.aspect_ratio > 0 && resolve(cs.size.height, inner_h).has_value();
    if (cs.size.width.is_auto() && !height_sets_width) {
      // Auto width fills the content box (auto margins count as zero).
      const Edges<float> pad = resolve_padding(cs, inner_w);
      const float floor = pad.horizontal() + cs.border.horizontal() + scrollbar_gutter(cs).width;
      const float stretched = inner_w - margin.horizontal();
      child.known.width = std::max(
          clamp(stretched, resolve(cs.min_size.width, inner_w), resolve(cs.max_size.width, inner_w)), floor);
    }
    const LayoutOutput out = compute(c, child);

    float margin_left = margin.left;
    const float free = inner_w - out.size.width - margin.horizontal();
    if (free > 0) {
      if (autos.left && autos.right) margin_left += free / 2;
      else if (autos.left) margin_left += free;
    }
    const float top = y + margin.top;
    if (!baseline && out.first_baseline) baseline = top + *out.first_baseline;
    if (perform) {
      set_layout(c, {b.pb.left + margin_left, top}, out.size);
      apply_relative_offset(c, cb);
    }
    y = top + out.size.height + margin.bottom;
  }

  const float extra_h = b.pb.vertical() + b.gutter.height;
  const float height =
      b.size.height ? *b.size.height
                    : std::max({clamp(y - b.pb.top + extra_h, b.min.height, b.max.height), extra_h,
                                b.ratio_height.value_or(0.0f)});
  const Size<float> size{width, height};
  if (perform && !absolutes.empty()) {
    layout_absolute_children(i, b, size, [&](std::size_t order, std::uint32_t, Size<float>) {
      float top = b.pb.top;
      for (const auto& [child, static_top] : absolutes) {
        if (child == children[order]) top = static_top;
      }
      return Point<float>{b.pb.left, top};
    });
  }
  return {size, baseline};
}

}  // namespace layout_engine::detail
