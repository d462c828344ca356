// Flex layout, after the CSS flexbox algorithm: base sizes, lines, flexing,
// cross sizes, then alignment on both axes.
//
// A flex container whose width is not fixed takes its min- and max-content
// widths from its items' contributions (the sum along a row, the largest in a
// column or for a wrapping row's min-content), as browsers do, not from the
// items' flex bases.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "alignment.h"
#include "layout_pass.h"
#include "resolve.h"

namespace layout_engine::detail {
namespace {

struct FlexItem {
  std::uint32_t node = 0;
  std::size_t order = 0;
  Size<std::optional<float>> size;  // border box, aspect ratio applied, clamped
  std::optional<float> basis_size;  // main size before clamping
  bool cross_auto = true;           // cross size from the style is auto
  Size<std::optional<float>> min, max;
  Edges<float> margin;
  Edges<bool> margin_auto;
  Size<float> pb;  // padding, borders and scroll bars per axis
  AlignItems align = AlignItems::Stretch;
  float grow = 0, shrink = 1;

  float base = 0, hyp_main = 0, min_main = 0;
  std::optional<float> max_main;
  float target_main = 0;
  bool frozen = false;
  float violation = 0;
  float hyp_cross = 0, target_cross = 0;
  float baseline = 0;  // from the margin box's physical top (left in a column)
  float offset_main = 0, offset_cross = 0;
  // Margins in flex-relative terms.
  float m_main_start = 0, m_main_end = 0, m_cross_start = 0, m_cross_end = 0;
  bool a_main_start = false, a_main_end = false, a_cross_start = false, a_cross_end = false;
};

struct FlexLine {
  std::size_t begin = 0, end = 0;
  float cross = 0;
  float offset = 0;
  float max_baseline = 0;
  bool has_baseline_items = false;
};

AlignItems flex_relative(AlignItems a, bool reversed) {
  if (a == AlignItems::Start) return reversed ? AlignItems::FlexEnd : AlignItems::FlexStart;
  if (a == AlignItems::End) return reversed ? AlignItems::FlexStart : AlignItems::FlexEnd;
  return a;
}

AlignContent flex_relative(AlignContent a, bool reversed) {
  if (a == AlignContent::Start) return reversed ? AlignContent::FlexEnd : AlignContent::FlexStart;
  if (a == AlignContent::End) return reversed ? AlignContent::FlexStart : AlignContent::FlexEnd;
  return a;
}

}  // namespace

float LayoutPass::flex_intrinsic_width(std::uint32_t i, IntrinsicKind kind) {
  const Style& s = node(i).style;
  const bool row = s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse;
  float sum = 0, largest = 0;
  std::size_t count = 0;
  for (std::uint32_t c : node(i).children) {
    const Style& cs = node(c).style;
    if (cs.display == Display::None || cs.position == Position::Absolute) continue;
    float w = outer_intrinsic_width(c, kind);
    if (row) {
      // A row item's contribution is held to its flex base size on the sides
      // it cannot flex towards.
      std::optional<float> basis = resolve(cs.flex_basis, std::nullopt);
      if (cs.flex_basis.is_auto()) basis = resolve(cs.size.width, std::nullopt);
      if (basis) {
        const Edges<float> margin = resolve_margin(cs, std::nullopt);
        const float floor = resolve_padding(cs, std::nullopt).horizontal() + cs.border.horizontal() +
                            scrollbar_gutter(cs).width;
        float inner = w - margin.horizontal();
        const float base = std::max(*basis, floor);
        if (cs.flex_grow == 0) inner = std::min(inner, base);
        if (cs.flex_shrink == 0) inner = std::max(inner, base);
        inner = std::max(clamp(inner, resolve(cs.min_size.width, std::nullopt), resolve(cs.max_size.width, std::nullopt)),
                         floor);
        w = inner + margin.horizontal();
      }
    }
    sum += w;
    largest = std::max(largest, w);
    ++count;
  }
  if (!row) return largest;
  if (kind == IntrinsicKind::MinContent && s.flex_wrap != FlexWrap::NoWrap) return largest;
  const float gap = resolve_or_zero(s.gap.width, std::nullopt);
  return sum + (count > 1 ? gap * static_cast<float>(count - 1) : 0.0f);
}

LayoutOutput LayoutPass::flex(std::uint32_t i, const LayoutInput& in) {
  const Style& s = node(i).style;
  const bool row = s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse;
  const bool reverse = s.flex_direction == FlexDirection::RowReverse || s.flex_direction == FlexDirection::ColumnReverse;
  const bool wrap = s.flex_wrap != FlexWrap::NoWrap;
  const bool wrap_reverse = s.flex_wrap == FlexWrap::WrapReverse;
  const bool perform = in.run_mode == RunMode::PerformLayout;

  BoxSizes b = box_sizes(s, in);
  if (!perform && !in.need_baseline && b.size.width && b.size.height) return {{*b.size.width, *b.size.height}, {}};

  auto main_of = [row](auto sz) { return row ? sz.width : sz.height; };
  auto cross_of = [row](auto sz) { return row ? sz.height : sz.width; };

  const float width = b.size.width ? *b.size.width
                                   : fit_width(b, in, [&](IntrinsicKind k) { return flex_intrinsic_width(i, k); });
  const Size<float> extra{b.pb.horizontal() + b.gutter.width, b.pb.vertical() + b.gutter.height};
  const float inner_w = std::max(0.0f, width - extra.width);
  const std::optional<float> inner_h = sub(b.size.height, extra.height);
  const Size<std::optional<float>> cb{inner_w, inner_h};
  const float main_gap = row ? resolve_or_zero(s.gap.width, inner_w) : resolve_or_zero(s.gap.height, inner_h);
  const float cross_gap = row ? resolve_or_zero(s.gap.height, inner_h) : resolve_or_zero(s.gap.width, inner_w);
  const std::optional<float> inner_main_definite = row ? std::optional<float>(inner_w) : inner_h;
  const std::optional<float> inner_cross_definite = row ? inner_h : std::optional<float>(inner_w);

  AvailableSpace cross_space = AvailableSpace::definite(inner_w);
  if (row) {
    cross_space = inner_h ? AvailableSpace::definite(*inner_h) : in.available.height;
    if (!inner_h && cross_space.is_definite()) {
      cross_space.value = std::max(0.0f, cross_space.value - b.margin.vertical() - extra.height);
    }
  }

  // Items.
  std::vector<FlexItem> items;
  const auto& children = node(i).children;
  items.reserve(children.size());
  for (std::size_t order = 0; order < children.size(); ++order) {
    const std::uint32_t c = children[order];
    const Style& cs = node(c).style;
    if (cs.display == Display::None) {
      if (perform) hide(c);
      continue;
    }
    if (cs.position == Position::Absolute) continue;
    FlexItem it;
    it.node = c;
    it.order = order;
    it.margin = resolve_margin(cs, inner_w);
    it.margin_auto = margin_auto(cs);
    const Edges<float> pad = resolve_padding(cs, inner_w);
    const Size<float> gutter = scrollbar_gutter(cs);
    it.pb = {pad.horizontal() + cs.border.horizontal() + gutter.width,
             pad.vertical() + cs.border.vertical() + gutter.height};
    const Size<std::optional<float>> raw = resolve(cs.size, cb);
    it.cross_auto = cross_of(cs.size).is_auto();
    it.size = with_aspect_ratio(raw, cs.aspect_ratio);
    it.basis_size = main_of(it.size);
    it.min = resolve(cs.min_size, cb);
    it.max = resolve(cs.max_size, cb);
    if (it.size.width) it.size.width = std::max(clamp(*it.size.width, it.min.width, it.max.width), it.pb.width);
    if (it.size.height) it.size.height = std::max(clamp(*it.size.height, it.min.height, it.max.height), it.pb.height);
    AlignItems align = cs.align_self ? *cs.align_self : s.align_items ? *s.align_items : AlignItems::Stretch;
    it.align = flex_relative(align, wrap_reverse);
    it.grow = cs.flex_grow;
    it.shrink = cs.flex_shrink;
    const Edges<float>& m = it.margin;
    const Edges<bool>& a = it.margin_auto;
    if (row) {
      it.m_main_start = reverse ? m.right : m.left;
      it.m_main_end = reverse ? m.left : m.right;
      it.a_main_start = reverse ? a.right : a.left;
      it.a_main_end = reverse ? a.left : a.right;
      it.m_cross_start = wrap_reverse ? m.bottom : m.top;
      it.m_cross_end = wrap_reverse ? m.top : m.bottom;
      it.a_cross_start = wrap_reverse ? a.bottom : a.top;
      it.a_cross_end = wrap_reverse ? a.top : a.bottom;
    } else {
      it.m_main_start = reverse ? m.bottom : m.top;
      it.m_main_end = reverse ? m.top : m.bottom;
      it.a_main_start = reverse ? a.bottom : a.top;
      it.a_main_end = reverse ? a.top : a.bottom;
      it.m_cross_start = wrap_reverse ? m.right : m.left;
      it.m_cross_end = wrap_reverse ? m.left : m.right;
      it.a_cross_start = wrap_reverse ? a.right : a.left;
      it.a_cross_end = wrap_reverse ? a.left : a.right;
    }
    // Auto margins on the cross axis take an item out of baseline alignment.
    if (it.align == AlignItems::Baseline && (it.a_cross_start || it.a_cross_end)) it.align = AlignItems::FlexStart;
    items.push_back(it);
  }

  auto column_cross_space = [&](const FlexItem&) { return AvailableSpace::definite(inner_w); };

  // The width a column item is measured at: its own, the stretched one, or
  // its fit-content width.
  auto column_item_width = [&](const FlexItem& it) -> float {
    if (it.size.width) return *it.size.width;
    if (it.align == AlignItems::Stretch && it.cross_auto && !it.a_cross_start && !it.a_cross_end) {
      return std::max(clamp(inner_w - it.margin.horizontal(), it.min.width, it.max.width), it.pb.width);
    }
    LayoutInput q;
    q.parent_size = cb;
    q.available = {column_cross_space(it), AvailableSpace::max_content()};
    return compute(it.node, q).size.width;
  };

  // The cross size of an item with an aspect ratio, when it is definite: its
  // own, or the one a single line of definite size stretches it to.
  auto ratio_cross = [&](const FlexItem& it) -> std::optional<float> {
    if (cross_of(it.size) || !node(it.node).style.aspect_ratio) return cross_of(it.size);
    if (!wrap && inner_cross_definite && it.align == AlignItems::Stretch && !it.a_cross_start && !it.a_cross_end) {
      return std::max(clamp(*inner_cross_definite - it.m_cross_start - it.m_cross_end, cross_of(it.min),
                            cross_of(it.max)),
                      cross_of(it.pb));
    }
    return std::nullopt;
  };

  // Flex base sizes and hypothetical main sizes.
  for (FlexItem& it : items) {
    const Style& cs = node(it.node).style;
    std::optional<float> basis = resolve(cs.flex_basis, inner_main_definite);
    if (cs.flex_basis.is_auto()) basis = it.basis_size;
    LayoutInput q;
    q.sizing_mode = SizingMode::ContentSize;
    q.parent_size = cb;
    if (basis) {
      it.base = std::max(*basis, main_of(it.pb));
    } else if (row) {
      q.known = {std::nullopt, ratio_cross(it)};
      q.available = {AvailableSpace::max_content(), cross_space};
      it.base = compute(it.node, q).size.width;
    } else {
      q.known = {column_item_width(it), std::nullopt};
      q.available = {AvailableSpace::definite(inner_w), AvailableSpace::max_content()};
      it.base = compute(it.node, q).size.height;
    }

    const Dimension min_style = row ? cs.min_size.width : cs.min_size.height;
    it.max_main = main_of(it.max);
    if (!min_style.is_auto()) {
      it.min_main = main_of(it.min).value_or(0);
    } else if (is_scroll_container(cs)) {
      it.min_main = 0;
    } else {
      // The automatic minimum: the content's min-content size, or the
      // specified size when that is smaller.
      LayoutInput m;
      m.sizing_mode = SizingMode::ContentSize;
      m.parent_size = cb;
      float content;
      if (row) {
        m.known = {std::nullopt, ratio_cross(it)};
        m.available = {AvailableSpace::min_content(), cross_space};
        content = compute(it.node, m).size.width;
      } else {
        // A box's min-content height is its max-content height: ask the same
        // question as for the base size, which the cache then answers.
        m.known = {column_item_width(it), std::nullopt};
        m.available = {AvailableSpace::definite(inner_w), AvailableSpace::max_content()};
        content = compute(it.node, m).size.height;
      }
      if (it.max_main) content = std::min(content, *it.max_main);
      if (auto specified = main_of(it.size)) content = std::min(content, *specified);
      it.min_main = content;
    }
    it.hyp_main = std::max(clamp(it.base, it.min_main, it.max_main), main_of(it.pb));
  }

  // Lines.
  std::optional<float> max_inner_main = sub(main_of(b.max), main_of(extra));
  float line_limit = std::numeric_limits<float>::infinity();
  if (inner_main_definite) line_limit = *inner_main_definite;
  else if (max_inner_main) line_limit = *max_inner_main;
  std::vector<FlexLine> lines;
  {
    FlexLine line;
    float used = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
      const float outer = items[k].hyp_main + items[k].m_main_start + items[k].m_main_end;
      if (wrap && k > line.begin && used + main_gap + outer > line_limit + 0.001f) {
        line.end = k;
        lines.push_back(line);
        line = FlexLine{};
        line.begin = k;
        used = 0;
      }
      used += (k > line.begin ? main_gap : 0.0f) + outer;
    }
    line.end = items.size();
    if (!items.empty() || lines.empty()) lines.push_back(line);
  }

  // The main size of a column container without a definite height comes from
  // its content.
  float inner_main;
  if (inner_main_definite) {
    inner_main = *inner_main_definite;
  } else {
    float longest = 0;
    for (const FlexLine& line : lines) {
      float used = 0;
      for (std::size_t k = line.begin; k < line.end; ++k) {
        used += items[k].hyp_main + items[k].m_main_start + items[k].m_main_end + (k > line.begin ? main_gap : 0.0f);
      }
      longest = std::max(longest, used);
    }
    inner_main = std::max({clamp(longest + extra.height, b.min.height, b.max.height), extra.height,
                           b.ratio_height.value_or(0.0f)}) -
                 extra.height;
  }

  // Flexible lengths, line by line.
  for (const FlexLine& line : lines) {
    const std::size_t n = line.end - line.begin;
    const float gaps = n > 1 ? main_gap * static_cast<float>(n - 1) : 0.0f;
    float hyp_sum = gaps;
    for (std::size_t k = line.begin; k < line.end; ++k) {
      hyp_sum += items[k].hyp_main + items[k].m_main_start + items[k].m_main_end;
    }
    const bool growing = hyp_sum < inner_main;
    for (std::size_t k = line.begin; k < line.end; ++k) {
      FlexItem& it = items[k];
      const float factor = growing ? it.grow : it.shrink;
      it.target_main = it.base;
      it.frozen = factor == 0 || (growing && it.base > it.hyp_main) || (!growing && it.base < it.hyp_main);
      if (it.frozen) it.target_main = it.hyp_main;
    }
    auto used_space = [&] {
      float used = gaps;
      for (std::size_t k = line.begin; k < line.end; ++k) {
        const FlexItem& it = items[k];
        used += (it.frozen ? it.target_main : it.base) + it.m_main_start + it.m_main_end;
      }
      return used;
    };
    const float initial_free = inner_main - used_space();
    for (;;) {
      bool all_frozen = true;
      float factors = 0, scaled = 0;
      for (std::size_t k = line.begin; k < line.end; ++k) {
        const FlexItem& it = items[k];
        if (it.frozen) continue;
        all_frozen = false;
        factors += growing ? it.grow : it.shrink;
        scaled += it.shrink * (it.base - main_of(it.pb));
      }
      if (all_frozen) break;
      float free = inner_main - used_space();
      if (factors < 1) {
        const float limited = initial_free * factors;
        if (std::abs(limited) < std::abs(free)) free = limited;
      }
      float total_violation = 0;
      for (std::size_t k = line.begin; k < line.end; ++k) {
        FlexItem& it = items[k];
        if (it.frozen) continue;
        float target = it.base;
        if (growing && factors > 0) {
          target = it.base + free * it.grow / factors;
        } else if (!growing && scaled > 0) {
          target = it.base + free * (it.shrink * (it.base - main_of(it.pb))) / scaled;
        }
        const float clamped = std::max(clamp(target, it.min_main, it.max_main), main_of(it.pb));
        it.violation = clamped - target;
        it.target_main = clamped;
        total_violation += it.violation;
      }
      for (std::size_t k = line.begin; k < line.end; ++k) {
        FlexItem& it = items[k];
        if (it.frozen) continue;
        if (total_violation == 0 || (total_violation > 0 && it.violation > 0) ||
            (total_violation < 0 && it.violation < 0)) {
          it.frozen = true;
        }
      }
    }
  }

  // Hypothetical cross sizes and baselines.
  for (FlexItem& it : items) {
    const std::optional<float> own = cross_of(it.size);
    const bool stretched = it.align == AlignItems::Stretch && it.cross_auto && !it.a_cross_start && !it.a_cross_end;
    if (own) {
      it.hyp_cross = *own;
    } else if (!row && !wrap && stretched) {
      // A single line fills the column's width: the item gets stretched to it.
      it.hyp_cross = column_item_width(it);
    } else {
      LayoutInput q;
      q.parent_size = cb;
      if (row) {
        q.known = {it.target_main, std::nullopt};
        q.available = {AvailableSpace::definite(it.target_main), cross_space};
        it.hyp_cross = compute(it.node, q).size.height;
      } else {
        q.known = {std::nullopt, it.target_main};
        q.available = {column_cross_space(it), AvailableSpace::definite(it.target_main)};
        it.hyp_cross = compute(it.node, q).size.width;
      }
    }
    if (it.align == AlignItems::Baseline && !row) {
      // Across a column, baselines are synthesized from the left edges.
      it.baseline = it.margin.left;
    } else if (it.align == AlignItems::Baseline) {
      LayoutInput q;
      q.need_baseline = true;
      q.parent_size = cb;
      q.known = {it.target_main, it.hyp_cross};
      q.available = {AvailableSpace::definite(it.target_main), AvailableSpace::definite(it.hyp_cross)};
      const LayoutOutput out = compute(it.node, q);
      it.baseline = it.margin.top + out.first_baseline.value_or(it.hyp_cross);
    }
  }

  // Line cross sizes.
  const std::optional<float> min_inner_cross = sub(cross_of(b.min), cross_of(extra));
  const std::optional<float> max_inner_cross = sub(cross_of(b.max), cross_of(extra));
  for (FlexLine& line : lines) {
    if (!wrap && inner_cross_definite) {
      line.cross = *inner_cross_definite;
    } else {
      float largest = 0, above = 0, below = 0;
      for (std::size_t k = line.begin; k < line.end; ++k) {
        const FlexItem& it = items[k];
        const float outer = it.hyp_cross + it.m_cross_start + it.m_cross_end;
        if (it.align == AlignItems::Baseline) {
          above = std::max(above, it.baseline);
          below = std::max(below, outer - it.baseline);
        } else {
          largest = std::max(largest, outer);
        }
      }
      line.cross = std::max(largest, above + below);
      if (!wrap) line.cross = clamp(line.cross, min_inner_cross, max_inner_cross);
    }
    for (std::size_t k = line.begin; k < line.end; ++k) {
      if (items[k].align != AlignItems::Baseline) continue;
      line.max_baseline = line.has_baseline_items ? std::max(line.max_baseline, items[k].baseline) : items[k].baseline;
      line.has_baseline_items = true;
    }
  }

  float inner_cross;
  const float line_gaps = lines.size() > 1 ? cross_gap * static_cast<float>(lines.size() - 1) : 0.0f;
  if (inner_cross_definite) {
    inner_cross = *inner_cross_definite;
  } else {
    float total = line_gaps;
    for (const FlexLine& line : lines) total += line.cross;
    const float e = cross_of(extra);
    const float ratio = row ? b.ratio_height.value_or(0.0f) : 0.0f;
    inner_cross = std::max({clamp(total + e, cross_of(b.min), cross_of(b.max)), e, ratio}) - e;
  }
  if (!wrap) lines.front().cross = inner_cross;

  AlignContent align_content = flex_relative(s.align_content.value_or(AlignContent::Stretch), wrap_reverse);
  if (wrap && align_content == AlignContent::Stretch) {
    float total = line_gaps;
    for (const FlexLine& line : lines) total += line.cross;
    const float free = inner_cross - total;
    if (free > 0) {
      for (FlexLine& line : lines) line.cross += free / static_cast<float>(lines.size());
    }
  }

  // Used cross sizes.
  for (FlexItem& it : items) {
    it.target_cross = it.hyp_cross;
  }
  for (const FlexLine& line : lines) {
    for (std::size_t k = line.begin; k < line.end; ++k) {
      FlexItem& it = items[k];
      if (it.align == AlignItems::Stretch && it.cross_auto && !it.a_cross_start && !it.a_cross_end) {
        it.target_cross = std::max(clamp(line.cross - it.m_cross_start - it.m_cross_end, cross_of(it.min),
                                         cross_of(it.max)),
                                   cross_of(it.pb));
      }
    }
  }

  // Main-axis alignment.
  JustifyContent justify = flex_relative(s.justify_content.value_or(JustifyContent::FlexStart), reverse);
  if (justify == JustifyContent::Stretch) justify = JustifyContent::FlexStart;
  for (const FlexLine& line : lines) {
    const std::size_t n = line.end - line.begin;
    float used = n > 1 ? main_gap * static_cast<float>(n - 1) : 0.0f;
    int autos = 0;
    for (std::size_t k = line.begin; k < line.end; ++k) {
      const FlexItem& it = items[k];
      used += it.target_main + it.m_main_start + it.m_main_end;
      autos += it.a_main_start + it.a_main_end;
    }
    const float free = inner_main - used;
    Distribution d;
    float per_auto = 0;
    if (free > 0 && autos > 0) per_auto = free / static_cast<float>(autos);
    else d = distribute(justify, free, n, reverse);
    float cursor = d.leading;
    for (std::size_t k = line.begin; k < line.end; ++k) {
      FlexItem& it = items[k];
      if (it.a_main_start) it.m_main_start += per_auto;
      if (it.a_main_end) it.m_main_end += per_auto;
      cursor += it.m_main_start;
      it.offset_main = cursor;
      cursor += it.target_main + it.m_main_end + main_gap + d.between;
    }
  }

  // Cross-axis alignment within lines, then of the lines.
  for (const FlexLine& line : lines) {
    for (std::size_t k = line.begin; k < line.end; ++k) {
      FlexItem& it = items[k];
      const float free = line.cross - it.target_cross - it.m_cross_start - it.m_cross_end;
      float offset = 0;
      if (it.a_cross_start || it.a_cross_end) {
        if (free > 0) offset = it.a_cross_start && it.a_cross_end ? free / 2 : it.a_cross_start ? free : 0;
      } else if (it.align == AlignItems::Baseline) {
        // Baselines line up from the physical top (left in a column), also
        // when lines wrap in reverse.
        offset = line.max_baseline - it.baseline;
        if (wrap_reverse) offset = line.cross - offset - it.target_cross - it.m_cross_start - it.m_cross_end;
      } else {
        offset = align_offset(it.align, free);
      }
      it.offset_cross = offset + it.m_cross_start;
    }
  }
  {
    Distribution d;
    if (wrap) {
      float total = line_gaps;
      for (const FlexLine& line : lines) total += line.cross;
      d = distribute(align_content == AlignContent::Stretch ? AlignContent::FlexStart : align_content,
                     inner_cross - total, lines.size(), wrap_reverse);
    }
    float cursor = d.leading;
    for (FlexLine& line : lines) {
      line.offset = cursor;
      cursor += line.cross + cross_gap + d.between;
    }
  }

  const Size<float> size{width, row ? inner_cross + extra.height : inner_main + extra.height};
  const Point<float> content_origin{b.pb.left, b.pb.top};

  // Final sizes and positions.
  std::optional<float> baseline;
  const bool want_items = perform || in.need_baseline;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const FlexLine& line = lines[li];
    for (std::size_t k = line.begin; k < line.end; ++k) {
      FlexItem& it = items[k];
      const float main_pos = reverse ? inner_main - it.offset_main - it.target_main : it.offset_main;
      const float cross_in_lines = line.offset + it.offset_cross;
      const float cross_pos = wrap_reverse ? inner_cross - cross_in_lines - it.target_cross : cross_in_lines;
      const Point<float> location = row ? Point<float>{content_origin.x + main_pos, content_origin.y + cross_pos}
                                        : Point<float>{content_origin.x + cross_pos, content_origin.y + main_pos};
      const Size<float> box = row ? Size<float>{it.target_main, it.target_cross}
                                  : Size<float>{it.target_cross, it.target_main};
      if (!want_items) continue;
      LayoutInput q;
      q.run_mode = in.run_mode;
      q.need_baseline = true;
      q.parent_size = cb;
      q.known = {box.width, box.height};
      q.available = {AvailableSpace::definite(box.width), AvailableSpace::definite(box.height)};
      const LayoutOutput out = compute(it.node, q);
      if (perform) {
        set_layout(it.node, location, out.size);
        apply_relative_offset(it.node, cb);
      }
      if (li == 0 && k == line.begin && !baseline) {
        baseline = location.y + out.first_baseline.value_or(out.size.height);
      }
      // Items aligned by their baselines give the container its baseline.
      if (li == 0 && row && line.has_baseline_items && !wrap_reverse) {
        baseline = content_origin.y + line.offset + line.max_baseline;
      }
    }
  }
  if (perform) {
    layout_absolute_children(i, b, size, [&](std::size_t, std::uint32_t c, Size<float> outer) {
      const Style& cs = node(c).style;
      AlignItems align = cs.align_self ? *cs.align_self : s.align_items.value_or(AlignItems::FlexStart);
      align = flex_relative(align, wrap_reverse);
      const float main_free = inner_main - main_of(outer);
      const float cross_free = inner_cross - cross_of(outer);
      float main_offset = 0;
      switch (justify) {
        case JustifyContent::FlexEnd: main_offset = main_free; break;
        case JustifyContent::Center:
        case JustifyContent::SpaceAround:
        case JustifyContent::SpaceEvenly: main_offset = main_free / 2; break;
        default: break;
      }
      const float cross_offset = align_offset(align, cross_free);
      const float main_pos = reverse ? inner_main - main_offset - main_of(outer) : main_offset;
      const float cross_pos = wrap_reverse ? inner_cross - cross_offset - cross_of(outer) : cross_offset;
      return row ? Point<float>{content_origin.x + main_pos, content_origin.y + cross_pos}
                 : Point<float>{content_origin.x + cross_pos, content_origin.y + main_pos};
    });
  }
  return {size, baseline};
}

}  // namespace layout_engine::detail
