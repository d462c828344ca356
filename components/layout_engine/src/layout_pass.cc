#include "layout_pass.h"

#include <algorithm>
#include <cmath>

#include "resolve.h"

namespace layout_engine::detail {
namespace {

bool matches(const CacheEntry& e, const LayoutInput& in) {
  return e.known == in.known && e.available == in.available && e.parent_size == in.parent_size &&
         e.mode == in.sizing_mode && (e.with_baseline || !in.need_baseline);
}

AvailableSpace constraint(IntrinsicKind kind) {
  return kind == IntrinsicKind::MinContent ? AvailableSpace::min_content() : AvailableSpace::max_content();
}

}  // namespace

LayoutOutput LayoutPass::compute(std::uint32_t i, const LayoutInput& in) {
  NodeCache& cache = node(i).cache;
  if (cache.final_layout && matches(*cache.final_layout, in)) return cache.final_layout->output;
  if (in.run_mode == RunMode::ComputeSize) {
    for (std::uint8_t s = 0; s < cache.measure_count; ++s) {
      if (matches(cache.measures[s], in)) return cache.measures[s].output;
    }
  }
  LayoutOutput out = dispatch(i, in);
  CacheEntry entry{in.known, in.parent_size, in.available, in.sizing_mode,
                   in.need_baseline || in.run_mode == RunMode::PerformLayout, out};
  if (in.run_mode == RunMode::PerformLayout) {
    cache.final_layout = entry;
  } else {
    // The oldest answer makes room.
    cache.measures[cache.next_slot] = entry;
    cache.next_slot = static_cast<std::uint8_t>((cache.next_slot + 1) % NodeCache::kMeasureSlots);
    if (cache.measure_count < NodeCache::kMeasureSlots) ++cache.measure_count;
  }
  return out;
}

LayoutOutput LayoutPass::dispatch(std::uint32_t i, const LayoutInput& in) {
  const Node& n = node(i);
  if (n.style.display == Display::None) return {};
  if (n.children.empty()) return leaf(i, in);
  switch (n.style.display) {
    case Display::Flex: return flex(i, in);
    case Display::Grid: return grid(i, in);
    default: return block(i, in);
  }
}

void LayoutPass::set_layout(std::uint32_t i, Point<float> location, Size<float> size) {
  node(i).unrounded = Layout{location, size};
}

void LayoutPass::hide(std::uint32_t i) {
  node(i).unrounded = Layout{};
  for (std::uint32_t c : node(i).children) hide(c);
}

BoxSizes LayoutPass::box_sizes(const Style& s, const LayoutInput& in) {
  BoxSizes b;
  std::optional<float> cb_width = in.parent_size.width;
  b.padding = resolve_padding(s, cb_width);
  b.border = s.border;
  b.pb = add(b.padding, b.border);
  b.gutter = scrollbar_gutter(s);
  b.margin = resolve_margin(s, cb_width);
  // Content sizing asks for the content's own size: no style size, no limits.
  if (in.sizing_mode == SizingMode::InherentSize) {
    b.min = resolve(s.min_size, in.parent_size);
    b.max = resolve(s.max_size, in.parent_size);
  }
  const float floor_w = b.pb.horizontal() + b.gutter.width;
  const float floor_h = b.pb.vertical() + b.gutter.height;

  Size<std::optional<float>> styled;
  if (in.sizing_mode == SizingMode::InherentSize) styled = resolve(s.size, in.parent_size);
  if (styled.width) styled.width = std::max(clamp(*styled.width, b.min.width, b.max.width), floor_w);
  if (styled.height) styled.height = std::max(clamp(*styled.height, b.min.height, b.max.height), floor_h);
  b.size.width = in.known.width ? in.known.width : styled.width;
  b.size.height = in.known.height ? in.known.height : styled.height;
  if (s.aspect_ratio && *s.aspect_ratio > 0) {
    if (b.size.width && !b.size.height) {
      const float h = std::max(clamp(*b.size.width / *s.aspect_ratio, b.min.height, b.max.height), floor_h);
      if (s.min_size.height.is_auto() && !is_scroll_container(s)) b.ratio_height = h;
      else b.size.height = h;
    } else if (b.size.height && !b.size.width) {
      b.size.width = std::max(clamp(*b.size.height * *s.aspect_ratio, b.min.width, b.max.width), floor_w);
    }
  }
  return b;
}

float LayoutPass::fit_width(const BoxSizes& b, const LayoutInput& in, const std::function<float(IntrinsicKind)>& inner) {
  const float extra = b.pb.horizontal() + b.gutter.width;
  float content = 0;
  const AvailableSpace& space = in.available.width;
  if (space.kind == AvailableSpace::Kind::MinContent) {
    content = inner(IntrinsicKind::MinContent);
  } else if (space.kind == AvailableSpace::Kind::MaxContent) {
    content = inner(IntrinsicKind::MaxContent);
  } else {
    const float avail = std::max(0.0f, space.value - b.margin.horizontal() - extra);
    content = inner(IntrinsicKind::MaxContent);
    if (content > avail) content = std::max(inner(IntrinsicKind::MinContent), avail);
  }
  return std::max(clamp(content + extra, b.min.width, b.max.width), extra);
}

float LayoutPass::outer_intrinsic_width(std::uint32_t child, IntrinsicKind kind) {
  const Style& cs = node(child).style;
  const Size<std::optional<float>> none;
  Edges<float> margin = resolve_margin(cs, std::nullopt);
  std::optional<float> width = resolve(cs.size.width, std::nullopt);
  if (!width && cs.aspect_ratio && *cs.aspect_ratio > 0) {
    if (auto h = resolve(cs.size.height, std::nullopt)) width = *h * *cs.aspect_ratio;
  }
  if (width) {
    const float floor = resolve_padding(cs, std::nullopt).horizontal() + cs.border.horizontal() +
                        scrollbar_gutter(cs).width;
    width = std::max(clamp(*width, resolve(cs.min_size.width, std::nullopt), resolve(cs.max_size.width, std::nullopt)),
                     floor);
  } else {
    LayoutInput in;
    in.parent_size = none;
    in.available = {constraint(kind), AvailableSpace::max_content()};
    width = compute(child, in).size.width;
  }
  return *width + margin.horizontal();
}

void LayoutPass::apply_relative_offset(std::uint32_t child, Size<std::optional<float>> cb) {
  const Style& s = node(child).style;
  if (s.position != Position::Relative) return;
  float dx = 0, dy = 0;
  if (auto left = resolve(s.inset.left, cb.width)) dx = *left;
  else if (auto right = resolve(s.inset.right, cb.width)) dx = -*right;
  if (auto top = resolve(s.inset.top, cb.height)) dy = *top;
  else if (auto bottom = resolve(s.inset.bottom, cb.height)) dy = -*bottom;
  node(child).unrounded.location.x += dx;
  node(child).unrounded.location.y += dy;
}

LayoutOutput LayoutPass::leaf(std::uint32_t i, const LayoutInput& in) {
  const Node& n = node(i);
  const Style& s = n.style;
  BoxSizes b = box_sizes(s, in);
  if (b.size.width && b.size.height) return {{*b.size.width, *b.size.height}, std::nullopt};

  const float extra_w = b.pb.horizontal() + b.gutter.width;
  const float extra_h = b.pb.vertical() + b.gutter.height;
  Size<float> content{0, 0};
  if (n.has_context) {
    Size<std::optional<float>> known{sub(b.size.width, extra_w), sub(b.size.height, extra_h)};
    auto space = [](const AvailableSpace& a, std::optional<float> k, float extra) {
      if (k) return AvailableSpace::definite(*k);
      if (a.is_definite()) return AvailableSpace::definite(std::max(0.0f, a.value - extra));
      return a;
    };
    Size<AvailableSpace> available{space(in.available.width, known.width, b.margin.horizontal() + extra_w),
                                   space(in.available.height, known.height, b.margin.vertical() + extra_h)};
    content = measure_(id(i), n.context, known, available);
  }
  Size<float> size;
  size.width = b.size.width ? *b.size.width : std::max(clamp(content.width + extra_w, b.min.width, b.max.width), extra_w);
  if (b.size.height) {
    size.height = *b.size.height;
  } else {
    size.height = std::max(clamp(content.height + extra_h, b.min.height, b.max.height), extra_h);
    if (s.aspect_ratio && *s.aspect_ratio > 0) {
      const float from_ratio = std::max(clamp(size.width / *s.aspect_ratio, b.min.height, b.max.height), extra_h);
      size.height = s.min_size.height.is_auto() && !is_scroll_container(s) ? std::max(size.height, from_ratio)
                                                                             : from_ratio;
    }
  }
  return {size, std::nullopt};
}

void LayoutPass::layout_root(std::uint32_t root, Size<AvailableSpace> available) {
  const Style& s = node(root).style;
  if (s.display == Display::None) {
    hide(root);
    return;
  }
  LayoutInput in;
  in.run_mode = RunMode::PerformLayout;
  in.need_baseline = true;
  in.parent_size = {available.width.as_definite(), available.height.as_definite()};
  in.available = available;
  BoxSizes b = box_sizes(s, in);
  // The root stretches across a definite width like a block-level box.
  if (!b.size.width && available.width.is_definite() && s.position != Position::Absolute) {
    float w = available.width.value - b.margin.horizontal();
    in.known.width = std::max(clamp(w, b.min.width, b.max.width), b.pb.horizontal() + b.gutter.width);
  }
  LayoutOutput out = compute(root, in);
  float left = b.margin.left;
  const Edges<bool> autos = margin_auto(s);
  const float free = available.width.is_definite() ? available.width.value - out.size.width - b.margin.horizontal() : 0;
  if (free > 0 && autos.left) left += autos.right ? free / 2 : free;
  set_layout(root, {left, b.margin.top}, out.size);
}

void LayoutPass::round(std::uint32_t root) { round_node(root, 0, 0, 0, 0); }

void LayoutPass::round_node(std::uint32_t i, float parent_x, float parent_y, float parent_rx, float parent_ry) {
  Node& n = node(i);
  const float x = parent_x + n.unrounded.location.x;
  const float y = parent_y + n.unrounded.location.y;
  const float rx = std::round(x);
  const float ry = std::round(y);
  n.rounded.location = {rx - parent_rx, ry - parent_ry};
  n.rounded.size = {std::round(x + n.unrounded.size.width) - rx, std::round(y + n.unrounded.size.height) - ry};
  for (std::uint32_t c : n.children) round_node(c, x, y, rx, ry);
}

}  // namespace layout_engine::detail
