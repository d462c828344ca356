#include <algorithm>

#include "duve/text_system/line_paint.h"
#include "duve/text_system/text_system.h"

namespace duve {

DecorationRun DecorationRun::from_run(const TextRun& run, uint32_t len) {
  return DecorationRun{
      .len = len,
      .color = run.color,
      .background_color = run.background_color,
      .background_border_color = run.background_border_color,
      .background_corner_radius = run.background_corner_radius,
      .underline = run.underline,
      .strikethrough = run.strikethrough,
  };
}

bool DecorationRun::mergeable_with(const TextRun& run) const {
  return color == run.color && background_color == run.background_color &&
         background_border_color == run.background_border_color &&
         background_corner_radius == run.background_corner_radius && underline == run.underline &&
         strikethrough == run.strikethrough;
}

namespace {

// An underline or strikethrough being drawn along a row.
struct OpenDecoration {
  Point<Pixels> origin;
  Hsla color;
  Pixels thickness;
  bool wavy = false;
};

class LinePainter {
 public:
  LinePainter(Point<Pixels> origin, const LineLayout& layout, Pixels line_height, TextAlign align,
              std::optional<Pixels> align_width, std::span<const WrapBoundary> boundaries, LinePaintTarget& window)
      : origin_(origin),
        layout_(layout),
        line_height_(line_height),
        align_(align),
        align_width_(align_width.value_or(layout.width)),
        boundaries_(boundaries),
        window_(window) {}

  util::Result<void> paint(std::span<const DecorationRun> decoration_runs) {
    Pixels top_gap = (line_height_ - layout_.ascent - layout_.descent) / 2.0f;
    Pixels baseline_offset = top_gap + layout_.ascent;
    Pixels underline_offset = baseline_offset + layout_.descent * 0.618f;
    Pixels strikethrough_offset = (layout_.ascent * 0.5f + baseline_offset) * 0.5f;

    Point<Pixels> glyph_origin{row_screen_start(0), origin_.y};
    Pixels previous_glyph_x = px(0);
    Pixels row_start = px(0);
    size_t row = 0;
    size_t next_boundary = 0;
    size_t decoration_ix = 0;
    size_t run_end = 0;
    Hsla color = black();
    std::optional<OpenDecoration> underline;
    std::optional<OpenDecoration> strikethrough;

    for (size_t run_ix = 0; run_ix < layout_.runs.size(); ++run_ix) {
      const ShapedRun& run = layout_.runs[run_ix];
      max_glyph_size_ = window_.font_bounding_box(run.font_id, layout_.font_size).size;

      for (size_t glyph_ix = 0; glyph_ix < run.glyphs.size(); ++glyph_ix) {
        const ShapedGlyph& glyph = run.glyphs[glyph_ix];

        if (next_boundary < boundaries_.size() && boundaries_[next_boundary].run_ix == run_ix &&
            boundaries_[next_boundary].glyph_ix == glyph_ix) {
          const WrapBoundary& boundary = boundaries_[next_boundary];
          Pixels row_end = row_screen_start(row) + row_width(row);
          Pixels next_row_start = row_screen_start(row + 1);
          for (auto* open : {&underline, &strikethrough}) {
            if (!*open) continue;
            paint_decoration(**open, row_end, open == &underline);
            (*open)->origin.x = next_row_start;
            (*open)->origin.y += line_height_;
          }
          ++row;
          glyph_origin.x = next_row_start + (glyph.position.x - boundary.start_x);
          glyph_origin.y += line_height_;
          row_start = boundary.start_x;
          ++next_boundary;
        } else {
          glyph_origin.x += glyph.position.x - previous_glyph_x;
        }
        previous_glyph_x = glyph.position.x;

        if (glyph.index >= run_end) {
          const DecorationRun* style = nullptr;
          while (decoration_ix < decoration_runs.size()) {
            const DecorationRun& candidate = decoration_runs[decoration_ix++];
            run_end += candidate.len;
            if (glyph.index < run_end) {
              style = &candidate;
              break;
            }
          }
          if (!style) {
            run_end = layout_.len;
            finish(underline, glyph_origin.x, true);
            finish(strikethrough, glyph_origin.x, false);
          } else {
            std::optional<OpenDecoration> finished_underline;
            std::optional<OpenDecoration> finished_strikethrough;
            if (underline && !(style->underline && style->underline->wavy == underline->wavy &&
                               style->underline->thickness == underline->thickness &&
                               style->underline->color == underline->color)) {
              finished_underline = std::exchange(underline, std::nullopt);
            }
            if (!underline && style->underline) {
              underline = OpenDecoration{{glyph_origin.x, glyph_origin.y + underline_offset},
                                         style->underline->color.value_or(style->color), style->underline->thickness,
                                         style->underline->wavy};
            }
            if (strikethrough && !(style->strikethrough && style->strikethrough->thickness == strikethrough->thickness &&
                                   style->strikethrough->color == strikethrough->color)) {
              finished_strikethrough = std::exchange(strikethrough, std::nullopt);
            }
            if (!strikethrough && style->strikethrough) {
              strikethrough = OpenDecoration{{glyph_origin.x, glyph_origin.y + strikethrough_offset},
                                             style->strikethrough->color.value_or(style->color),
                                             style->strikethrough->thickness, false};
            }
            finish(finished_underline, glyph_origin.x, true);
            finish(finished_strikethrough, glyph_origin.x, false);
            color = style->color;
          }
        }

        // Glyphs wholly outside the content mask are skipped before they
        // reach the atlas.
        Bounds<Pixels> glyph_box{glyph_origin, max_glyph_size_};
        if (glyph_box.intersect(window_.content_mask().bounds).is_empty()) continue;
        Point<Pixels> baseline{glyph_origin.x, glyph_origin.y + baseline_offset + glyph.position.y};
        if (glyph.is_emoji) {
          QZ_TRY(window_.paint_emoji(baseline, run.font_id, glyph.id, layout_.font_size));
        } else {
          QZ_TRY(window_.paint_glyph(baseline, run.font_id, glyph.id, layout_.font_size, color));
        }
      }
    }

    Pixels last_row_width = layout_.width - row_start;
    Pixels last_row_end = aligned_start(last_row_width) + last_row_width;
    finish(underline, last_row_end, true);
    finish(strikethrough, last_row_end, false);
    return {};
  }

 private:
  Pixels aligned_start(Pixels width) const {
    switch (align_) {
      case TextAlign::Left:
        return origin_.x;
      case TextAlign::Center:
        return origin_.x + (align_width_ - width) / 2.0f;
      case TextAlign::Right:
        return origin_.x + align_width_ - width;
    }
    return origin_.x;
  }

  Pixels row_width(size_t row) const {
    Pixels start = row == 0 ? px(0) : boundaries_[row - 1].start_x;
    Pixels end = row < boundaries_.size() ? boundaries_[row].start_x : layout_.width;
    return end - start;
  }

  Pixels row_screen_start(size_t row) const { return aligned_start(row_width(row)); }

  void finish(std::optional<OpenDecoration>& open, Pixels end_x, bool is_underline) {
    if (!open) return;
    paint_decoration(*open, end_x, is_underline);
    open.reset();
  }

  void paint_decoration(const OpenDecoration& decoration, Pixels end_x, bool is_underline) {
    Pixels start_x = decoration.origin.x;
    // A decoration of no length still shows, half a glyph wide to the left.
    if (start_x == end_x) start_x -= max_glyph_size_.width / 2.0f;
    Pixels height = decoration.wavy ? decoration.thickness * 3.0f : decoration.thickness;
    float scale = window_.scale_factor();
    Bounds<Pixels> bounds{{start_x, decoration.origin.y}, {end_x - start_x, height}};
    Underline primitive;
    primitive.bounds = bounds.scale(scale);
    primitive.content_mask = window_.content_mask().scale(scale);
    primitive.color = decoration.color.opacity(std::clamp(window_.element_opacity(), 0.0f, 1.0f));
    primitive.thickness = decoration.thickness.scale(scale);
    primitive.wavy = is_underline && decoration.wavy ? 1 : 0;
    window_.insert_underline(primitive);
  }

  Point<Pixels> origin_;
  const LineLayout& layout_;
  Pixels line_height_;
  TextAlign align_;
  Pixels align_width_;
  std::span<const WrapBoundary> boundaries_;
  LinePaintTarget& window_;
  Size<Pixels> max_glyph_size_;
};

}  // namespace

util::Result<void> paint_line(Point<Pixels> origin, const LineLayout& layout, Pixels line_height, TextAlign align,
                              std::optional<Pixels> align_width, std::span<const DecorationRun> decoration_runs,
                              std::span<const WrapBoundary> wrap_boundaries, LinePaintTarget& window) {
  Bounds<Pixels> line_bounds{origin,
                             {layout.width, line_height * static_cast<float>(wrap_boundaries.size() + 1)}};
  bool layer = window.push_paint_layer(line_bounds);
  auto result = LinePainter(origin, layout, line_height, align, align_width, wrap_boundaries, window)
                    .paint(decoration_runs);
  if (layer) window.pop_paint_layer();
  return result;
}

}  // namespace duve
