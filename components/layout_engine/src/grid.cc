// Grid layout for the track kinds the UI uses (fixed, min-content,
// max-content, auto and fr tracks): placement, column sizing, row sizing at
// the columns' widths, then alignment. Grid items stretch on both axes unless
// their style says otherwise; baseline alignment counts as start.

#include <algorithm>
#include <optional>
#include <vector>

#include "alignment.h"
#include "grid_placement.h"
#include "grid_tracks.h"
#include "layout_pass.h"
#include "resolve.h"

namespace layout_engine::detail {

struct GridSetup {
  std::vector<std::uint32_t> items;
  GridShape shape;
  std::vector<Track> cols, rows;
};

namespace {

std::vector<Track> make_tracks(const std::vector<TrackSizing>& templ, int before, int total) {
  std::vector<Track> tracks(std::max(total, before + static_cast<int>(templ.size())));
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    const int explicit_index = static_cast<int>(k) - before;
    tracks[k].sizing = explicit_index >= 0 && explicit_index < static_cast<int>(templ.size()) ? templ[explicit_index]
                                                                                                : TrackSizing::automatic();
  }
  return tracks;
}

AlignItems grid_relative(AlignItems a) {
  if (a == AlignItems::FlexStart || a == AlignItems::Baseline) return AlignItems::Start;
  if (a == AlignItems::FlexEnd) return AlignItems::End;
  return a;
}

AlignContent grid_content(std::optional<AlignContent> a) {
  if (!a || *a == AlignContent::Stretch || *a == AlignContent::FlexStart) return AlignContent::Start;
  if (*a == AlignContent::FlexEnd) return AlignContent::End;
  return *a;
}

void place_tracks(std::vector<Track>& tracks, float space, float gap, std::optional<AlignContent> alignment) {
  const Distribution d = distribute(grid_content(alignment), space - tracks_extent(tracks, gap), tracks.size());
  float cursor = d.leading;
  for (Track& t : tracks) {
    t.offset = cursor;
    cursor += t.base + gap + d.between;
  }
}

bool stretches_auto_tracks(std::optional<AlignContent> a) { return !a || *a == AlignContent::Stretch; }

// An item's minimum contribution on an axis when it does not come from its
// content: with a preferred size that is auto or a percentage, its min size
// (zero for an auto min size of a scroll container), plus margins. Nothing
// when the content decides (a definite preferred size, or an automatic
// minimum of a box that is no scroll container).
std::optional<float> min_size_contribution(const Style& s, bool horizontal, std::optional<float> margins_base) {
  const Dimension preferred = horizontal ? s.size.width : s.size.height;
  const Dimension min = horizontal ? s.min_size.width : s.min_size.height;
  if (preferred.kind == Dimension::Kind::Length) return std::nullopt;
  if (min.is_auto() && !is_scroll_container(s)) return std::nullopt;
  const Edges<float> m = resolve_margin(s, margins_base);
  return (horizontal ? m.horizontal() : m.vertical()) + resolve(min, std::nullopt).value_or(0);
}

}  // namespace

void LayoutPass::grid_setup(std::uint32_t i, GridSetup& setup) {
  const Style& s = node(i).style;
  std::vector<std::pair<Line<GridPlacement>, Line<GridPlacement>>> placements;
  for (std::uint32_t c : node(i).children) {
    const Style& cs = node(c).style;
    if (cs.display == Display::None || cs.position == Position::Absolute) continue;
    setup.items.push_back(c);
    placements.emplace_back(cs.grid_row, cs.grid_column);
  }
  setup.shape = place_grid_items(placements, static_cast<int>(s.grid_template_rows.size()),
                                 static_cast<int>(s.grid_template_columns.size()));
  setup.cols = make_tracks(s.grid_template_columns, setup.shape.col_offset, setup.shape.cols);
  setup.rows = make_tracks(s.grid_template_rows, setup.shape.row_offset, setup.shape.rows);
}

namespace {

// Contributions of the grid's items, each asked for at most once.
class MemoContributions final : public TrackContributions {
 public:
  MemoContributions(std::size_t count, FunctionRef<float(std::size_t, IntrinsicKind)> content,
                    FunctionRef<std::optional<float>(std::size_t)> fixed_minimum)
      : min_(count), max_(count), content_(content), fixed_minimum_(fixed_minimum) {}

  float min_content(std::size_t k) override {
    if (!min_[k]) min_[k] = content_(k, IntrinsicKind::MinContent);
    return *min_[k];
  }
  float max_content(std::size_t k) override {
    if (!max_[k]) max_[k] = content_(k, IntrinsicKind::MaxContent);
    return *max_[k];
  }
  float minimum(std::size_t k) override {
    if (auto m = fixed_minimum_(k)) return *m;
    return min_content(k);
  }

 private:
  std::vector<std::optional<float>> min_, max_;
  FunctionRef<float(std::size_t, IntrinsicKind)> content_;
  FunctionRef<std::optional<float>(std::size_t)> fixed_minimum_;
};

std::vector<TrackItem> column_spans(const GridShape& shape) {
  std::vector<TrackItem> spans;
  spans.reserve(shape.areas.size());
  for (const GridArea& a : shape.areas) spans.push_back({a.col_start, a.col_end});
  return spans;
}

std::vector<TrackItem> row_spans(const GridShape& shape) {
  std::vector<TrackItem> spans;
  spans.reserve(shape.areas.size());
  for (const GridArea& a : shape.areas) spans.push_back({a.row_start, a.row_end});
  return spans;
}

}  // namespace

float LayoutPass::grid_intrinsic_width(std::uint32_t i, IntrinsicKind kind) {
  GridSetup setup;
  grid_setup(i, setup);
  const Style& s = node(i).style;
  auto width = [&](std::size_t k, IntrinsicKind kind) { return outer_intrinsic_width(setup.items[k], kind); };
  auto minimum = [&](std::size_t k) { return min_size_contribution(node(setup.items[k]).style, true, std::nullopt); };
  MemoContributions contributions(setup.items.size(), width, minimum);
  const AvailableSpace space =
      kind == IntrinsicKind::MinContent ? AvailableSpace::min_content() : AvailableSpace::max_content();
  const float gap = resolve_or_zero(s.gap.width, std::nullopt);
  size_tracks(setup.cols, column_spans(setup.shape), contributions, space, gap, false);
  return tracks_extent(setup.cols, gap);
}

LayoutOutput LayoutPass::grid(std::uint32_t i, const LayoutInput& in) {
  const Style& s = node(i).style;
  const bool perform = in.run_mode == RunMode::PerformLayout;
  BoxSizes b = box_sizes(s, in);
  if (!perform && !in.need_baseline && b.size.width && b.size.height) return {{*b.size.width, *b.size.height}, {}};

  const float width = b.size.width ? *b.size.width
                                   : fit_width(b, in, [&](IntrinsicKind k) { return grid_intrinsic_width(i, k); });
  const Size<float> extra{b.pb.horizontal() + b.gutter.width, b.pb.vertical() + b.gutter.height};
  const float inner_w = std::max(0.0f, width - extra.width);
  const std::optional<float> inner_h = sub(b.size.height, extra.height);
  const float col_gap = resolve_or_zero(s.gap.width, inner_w);
  const float row_gap = resolve_or_zero(s.gap.height, inner_h);

  GridSetup setup;
  grid_setup(i, setup);
  const auto& areas = setup.shape.areas;
  const std::size_t n = setup.items.size();

  // Columns.
  {
    auto width = [&](std::size_t k, IntrinsicKind kind) { return outer_intrinsic_width(setup.items[k], kind); };
    auto minimum = [&](std::size_t k) { return min_size_contribution(node(setup.items[k]).style, true, inner_w); };
    MemoContributions contributions(n, width, minimum);
    size_tracks(setup.cols, column_spans(setup.shape), contributions, AvailableSpace::definite(inner_w), col_gap,
                stretches_auto_tracks(s.justify_content));
  }
  place_tracks(setup.cols, inner_w, col_gap, s.justify_content);

  auto area_width = [&](const GridArea& a) {
    return setup.cols[a.col_end - 1].offset + setup.cols[a.col_end - 1].base - setup.cols[a.col_start].offset;
  };

  // How each item sits in its area, given the area's width.
  struct Fit {
    Edges<float> margin;
    Edges<bool> autos;
    Size<std::optional<float>> size, min, max;
    Size<float> pb;
    AlignItems align, justify;
    bool height_auto = true;
  };
  auto fit = [&](std::size_t k, float area_w, std::optional<float> area_h) {
    const Style& cs = node(setup.items[k]).style;
    Fit f;
    f.margin = resolve_margin(cs, area_w);
    f.autos = margin_auto(cs);
    const Size<std::optional<float>> area{area_w, area_h};
    f.min = resolve(cs.min_size, area);
    f.max = resolve(cs.max_size, area);
    const Edges<float> pad = resolve_padding(cs, area_w);
    const Size<float> gutter = scrollbar_gutter(cs);
    f.pb = {pad.horizontal() + cs.border.horizontal() + gutter.width,
            pad.vertical() + cs.border.vertical() + gutter.height};
    f.size = with_aspect_ratio(resolve(cs.size, area), cs.aspect_ratio);
    if (f.size.width) f.size.width = std::max(clamp(*f.size.width, f.min.width, f.max.width), f.pb.width);
    if (f.size.height) f.size.height = std::max(clamp(*f.size.height, f.min.height, f.max.height), f.pb.height);
    // `normal` stretches, except a box with an aspect ratio in the block axis.
    const AlignItems normal = cs.aspect_ratio ? AlignItems::Start : AlignItems::Stretch;
    f.justify = AlignItems::Stretch;
    f.align = grid_relative(cs.align_self ? *cs.align_self : s.align_items.value_or(normal));
    f.height_auto = cs.size.height.is_auto();
    if (cs.size.width.is_auto() && !f.size.width && f.justify == AlignItems::Stretch && !f.autos.left &&
        !f.autos.right) {
      f.size.width = std::max(clamp(area_w - f.margin.horizontal(), f.min.width, f.max.width), f.pb.width);
    }
    return f;
  };

  // Rows, from each item's height at its column width.
  auto outer_height = [&](std::size_t k, IntrinsicKind) {
    const float area_w = area_width(areas[k]);
    const Fit f = fit(k, area_w, std::nullopt);
    LayoutInput q;
    q.known = {f.size.width, f.size.height};
    q.parent_size = {area_w, std::nullopt};
    q.available = {AvailableSpace::definite(area_w), AvailableSpace::max_content()};
    return compute(setup.items[k], q).size.height + f.margin.vertical();
  };
  auto row_minimum = [&](std::size_t k) {
    return min_size_contribution(node(setup.items[k]).style, false, area_width(areas[k]));
  };
  MemoContributions row_contributions(n, outer_height, row_minimum);
  const std::vector<TrackItem> rows = row_spans(setup.shape);
  size_tracks(setup.rows, rows, row_contributions, inner_h ? AvailableSpace::definite(*inner_h) : AvailableSpace::max_content(),
              row_gap, stretches_auto_tracks(s.align_content));
  if (!inner_h) {
    // A content height outside min-height / max-height sizes flexible rows
    // again in the height the container will get; below min-height, auto
    // rows share the room left.
    const float content = tracks_extent(setup.rows, row_gap) + extra.height;
    const float clamped = clamp(content, b.min.height, b.max.height);
    bool flexible = false;
    for (const Track& t : setup.rows) flexible |= t.sizing.max == TrackSizing::Max::Fraction;
    if (clamped != content && flexible) {
      size_tracks(setup.rows, rows, row_contributions, AvailableSpace::definite(std::max(0.0f, clamped - extra.height)), row_gap,
                  stretches_auto_tracks(s.align_content));
    } else if (clamped > content && stretches_auto_tracks(s.align_content)) {
      int autos = 0;
      for (const Track& t : setup.rows) autos += t.sizing.max == TrackSizing::Max::Auto;
      for (Track& t : setup.rows) {
        if (t.sizing.max == TrackSizing::Max::Auto) t.base += (clamped - content) / static_cast<float>(autos);
      }
    }
  }
  const float height = b.size.height ? *b.size.height
                                     : std::max({clamp(tracks_extent(setup.rows, row_gap) + extra.height,
                                                       b.min.height, b.max.height),
                                                 extra.height, b.ratio_height.value_or(0.0f)});
  const float inner_h_final = std::max(0.0f, height - extra.height);
  place_tracks(setup.rows, inner_h_final, row_gap, s.align_content);
  const Size<float> size{width, height};

  // Items in their areas.
  std::optional<float> baseline;
  std::pair<int, int> baseline_cell{1 << 30, 1 << 30};
  if (perform || in.need_baseline) {
    for (std::size_t k = 0; k < n; ++k) {
      const GridArea& a = areas[k];
      const float area_x = setup.cols[a.col_start].offset;
      const float area_y = setup.rows[a.row_start].offset;
      const float area_w = area_width(a);
      const float area_h = setup.rows[a.row_end - 1].offset + setup.rows[a.row_end - 1].base - area_y;
      Fit f = fit(k, area_w, area_h);
      const std::uint32_t c = setup.items[k];
      LayoutInput q;
      q.parent_size = {area_w, area_h};
      q.available = {AvailableSpace::definite(area_w), AvailableSpace::definite(area_h)};
      if (!f.size.width) {
        q.known = {std::nullopt, f.size.height};
        f.size.width = compute(c, q).size.width;
      }
      if (!f.size.height && f.height_auto && f.align == AlignItems::Stretch && !f.autos.top && !f.autos.bottom) {
        f.size.height = std::max(clamp(area_h - f.margin.vertical(), f.min.height, f.max.height), f.pb.height);
      }
      q.run_mode = in.run_mode;
      q.need_baseline = true;
      q.known = {f.size.width, f.size.height};
      const LayoutOutput out = compute(c, q);

      auto offset = [](float free, bool auto_start, bool auto_end, AlignItems align) {
        if (auto_start || auto_end) {
          if (free <= 0) return 0.0f;
          return auto_start && auto_end ? free / 2 : auto_start ? free : 0.0f;
        }
        return align_offset(align, free);
      };
      const float x = area_x + f.margin.left +
                      offset(area_w - out.size.width - f.margin.horizontal(), f.autos.left, f.autos.right, f.justify);
      const float y = area_y + f.margin.top +
                      offset(area_h - out.size.height - f.margin.vertical(), f.autos.top, f.autos.bottom, f.align);
      const Point<float> location{b.pb.left + x, b.pb.top + y};
      if (perform) {
        set_layout(c, location, out.size);
        apply_relative_offset(c, {area_w, area_h});
      }
      if (std::pair{a.row_start, a.col_start} < baseline_cell) {
        baseline_cell = {a.row_start, a.col_start};
        baseline = location.y + out.first_baseline.value_or(out.size.height);
      }
    }
  }
  if (perform) {
    for (std::uint32_t c : node(i).children) {
      if (node(c).style.display == Display::None) hide(c);
    }
    // A child with auto insets sits at the padding box's start, aligned on the
    // block axis by its self-alignment.
    layout_absolute_children(i, b, size, [&](std::size_t, std::uint32_t c, Size<float> outer) {
      const Style& cs = node(c).style;
      const AlignItems align = grid_relative(cs.align_self ? *cs.align_self : s.align_items.value_or(AlignItems::Start));
      const float box_h = size.height - b.border.vertical() - b.gutter.height;
      return Point<float>{b.border.left, b.border.top + align_offset(align, box_h - outer.height)};
    });
  }
  return {size, baseline};
}

}  // namespace layout_engine::detail
