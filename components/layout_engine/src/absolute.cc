// Absolutely positioned children: out of the flow, placed by their insets in
// the parent's padding box, or at their static position when the insets of an
// axis are both auto.

#include <algorithm>

#include "layout_pass.h"
#include "resolve.h"

namespace layout_engine::detail {
namespace {

// Where the border box starts along one axis, from the insets, the margins
// (auto ones flagged and counted as zero) and the box size.
float place_axis(std::optional<float> inset_start, std::optional<float> inset_end, float margin_start,
                 float margin_end, bool auto_start, bool auto_end, float size, float cb_size, float static_start,
                 bool horizontal) {
  if (inset_start && inset_end) {
    const float free = cb_size - *inset_start - *inset_end - size - margin_start - margin_end;
    if (auto_start && auto_end) {
      if (free >= 0 || !horizontal) return *inset_start + free / 2;
      return *inset_start;
    }
    if (auto_start) return *inset_start + free;
    return *inset_start + margin_start;
  }
  if (inset_start) return *inset_start + margin_start;
  if (inset_end) return cb_size - *inset_end - margin_end - size;
  return static_start + margin_start;
}

}  // namespace

void LayoutPass::layout_absolute_children(std::uint32_t i, const BoxSizes& b, Size<float> size,
                                          const StaticPosition& static_position) {
  const auto& children = node(i).children;
  const float cb_w = std::max(0.0f, size.width - b.border.horizontal() - b.gutter.width);
  const float cb_h = std::max(0.0f, size.height - b.border.vertical() - b.gutter.height);
  const Size<std::optional<float>> cb{cb_w, cb_h};
  for (std::size_t order = 0; order < children.size(); ++order) {
    const std::uint32_t c = children[order];
    const Style& cs = node(c).style;
    if (cs.position != Position::Absolute || cs.display == Display::None) continue;

    LayoutInput probe;
    probe.parent_size = cb;
    const BoxSizes cbx = box_sizes(cs, probe);
    const Edges<bool> autos = margin_auto(cs);
    const std::optional<float> left = resolve(cs.inset.left, cb_w), right = resolve(cs.inset.right, cb_w);
    const std::optional<float> top = resolve(cs.inset.top, cb_h), bottom = resolve(cs.inset.bottom, cb_h);

    Size<std::optional<float>> known = cbx.size;
    if (!known.width && left && right) {
      known.width = std::max(clamp(cb_w - *left - *right - cbx.margin.horizontal(), cbx.min.width, cbx.max.width),
                             cbx.pb.horizontal() + cbx.gutter.width);
    }
    // Between two insets a box stretches, unless its self-alignment says
    // otherwise: then it takes its content's height and is aligned there.
    const AlignItems align = cs.align_self.value_or(AlignItems::Stretch);
    const bool stretch_y = align == AlignItems::Stretch;
    if (!known.height && top && bottom && stretch_y && !(known.width && cs.aspect_ratio)) {
      known.height = std::max(clamp(cb_h - *top - *bottom - cbx.margin.vertical(), cbx.min.height, cbx.max.height),
                              cbx.pb.vertical() + cbx.gutter.height);
    }
    LayoutInput in;
    in.parent_size = cb;
    in.available = {AvailableSpace::definite(std::max(0.0f, cb_w - left.value_or(0) - right.value_or(0))),
                    AvailableSpace::definite(std::max(0.0f, cb_h - top.value_or(0) - bottom.value_or(0)))};
    if (!known.width) {
      in.known = known;
      known.width = compute(c, in).size.width;
    }
    in.run_mode = RunMode::PerformLayout;
    in.need_baseline = true;
    in.known = known;
    const Size<float> box = compute(c, in).size;

    const Size<float> outer{box.width + cbx.margin.horizontal(), box.height + cbx.margin.vertical()};
    Point<float> fallback{0, 0};
    if ((!left && !right) || (!top && !bottom)) fallback = static_position(order, c, outer);
    // Static positions are in the parent's border-box coordinates; insets in
    // the padding box's.
    const float x = place_axis(left, right, cbx.margin.left, cbx.margin.right, autos.left, autos.right, box.width,
                               cb_w, fallback.x - b.border.left, true);
    float y = place_axis(top, bottom, cbx.margin.top, cbx.margin.bottom, autos.top, autos.bottom, box.height, cb_h,
                         fallback.y - b.border.top, false);
    if (top && bottom && !stretch_y && !autos.top && !autos.bottom) {
      const float free = cb_h - *top - *bottom - box.height - cbx.margin.vertical();
      const bool at_end = align == AlignItems::End || align == AlignItems::FlexEnd;
      y = *top + cbx.margin.top + (at_end ? free : align == AlignItems::Center ? free / 2 : 0.0f);
    }
    set_layout(c, {b.border.left + x, b.border.top + y}, box);
  }
}

}  // namespace layout_engine::detail
