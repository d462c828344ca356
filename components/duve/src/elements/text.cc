#include "duve/elements/text.h"

#include <algorithm>
#include <cmath>

#include "duve/window.h"
#include "util/log.h"

namespace duve {

namespace {

// Room a rounded run background takes left of its first glyph.
constexpr Pixels kBackgroundOverhang = px(3.5f);

Pixels line_width(const WrappedLine& line) {
  Pixels width = line.width();
  if (line.layout->wrap_width) width = min_of(width, *line.layout->wrap_width);
  return width;
}

Pixels line_block_height(const WrappedLine& line, Pixels line_height) {
  return line_height * static_cast<float>(line.layout->row_count());
}

Pixels aligned_start(TextAlign align, Pixels x, Pixels width, Pixels row_width) {
  switch (align) {
    case TextAlign::Center: return (x * 2.0f + width - row_width) / 2.0f;
    case TextAlign::Right: return x + width - row_width;
    case TextAlign::Left: break;
  }
  return x;
}

// An open run background while a line's glyphs are walked.
struct OpenBackground {
  Pixels x;
  Pixels y;
  Hsla color;
  Pixels radius;
  std::optional<Hsla> border_color;

  bool continues_with(const DecorationRun& run) const {
    return run.background_color && *run.background_color == color && run.background_corner_radius == radius &&
           run.background_border_color == border_color;
  }
};

void paint_background(const OpenBackground& open, Pixels right, Pixels half_glyph_width, Pixels line_height,
                      Window& window) {
  Pixels left = open.x;
  if (left == right) left = left - half_glyph_width;
  if (open.radius > px(0)) left = left - kBackgroundOverhang;
  Pixels width = max_of(right - left, px(0));
  PaintQuad quad = fill({{left, open.y}, {width, line_height}}, solid_background(open.color));
  quad.corner_radii = Corners<Pixels>::all(open.radius);
  if (open.border_color) {
    quad.border_widths = Edges<Pixels>::all(px(1));
    quad.border_color = *open.border_color;
  }
  window.paint_quad(quad);
}

// The backgrounds of one line's runs, one quad per stretch of equal
// background per visual row.
void paint_run_backgrounds(const WrappedLine& line, Pixels x, Pixels y, Pixels width, Pixels line_height,
                           TextAlign align, Window& window) {
  std::span<const DecorationRun> runs = line.decoration_runs;
  const LineLayout& layout = line.unwrapped_layout();
  std::span<const WrapBoundary> boundaries = line.wrap_boundaries();
  Pixels full_width = layout.width;

  std::optional<OpenBackground> open;
  Pixels half_glyph_width;
  auto close = [&](Pixels right) {
    if (open) paint_background(*open, right, half_glyph_width, line_height, window);
    open.reset();
  };

  size_t next_boundary = 0;
  Pixels row_width = boundaries.empty() ? full_width : boundaries.front().start_x;
  Pixels row_y = y;
  Pixels glyph_x = aligned_start(align, x, width, row_width);
  Pixels previous_position;
  size_t run_index = 0;
  size_t run_end = 0;
  for (size_t r = 0; r < layout.runs.size(); ++r) {
    const ShapedRun& shaped = layout.runs[r];
    half_glyph_width = window.font_bounding_box(shaped.font_id, layout.font_size).size.width / 2.0f;
    for (size_t g = 0; g < shaped.glyphs.size(); ++g) {
      const ShapedGlyph& glyph = shaped.glyphs[g];
      glyph_x = glyph_x + (glyph.position.x - previous_position);
      previous_position = glyph.position.x;

      if (next_boundary < boundaries.size() && boundaries[next_boundary].run_ix == r &&
          boundaries[next_boundary].glyph_ix == g) {
        const WrapBoundary& boundary = boundaries[next_boundary];
        Pixels previous_start = next_boundary == 0 ? px(0) : boundaries[next_boundary - 1].start_x;
        Pixels finished_width = boundary.start_x - previous_start;
        Pixels next_start = next_boundary + 1 < boundaries.size() ? boundaries[next_boundary + 1].start_x : full_width;
        row_width = next_start - boundary.start_x;
        Pixels row_start = aligned_start(align, x, width, row_width);
        if (open) {
          OpenBackground carried = *open;
          close(aligned_start(align, x, width, finished_width) + finished_width);
          carried.x = row_start;
          carried.y = carried.y + line_height;
          open = carried;
        }
        glyph_x = row_start + (glyph.position.x - boundary.start_x);
        row_y = row_y + line_height;
        ++next_boundary;
      }

      if (glyph.index >= run_end) {
        while (run_index < runs.size() && run_end + runs[run_index].len <= glyph.index) {
          run_end += runs[run_index].len;
          ++run_index;
        }
        if (run_index < runs.size()) {
          const DecorationRun& run = runs[run_index];
          run_end += run.len;
          ++run_index;
          if (!run.background_color) {
            close(glyph_x);
          } else if (!open || !open->continues_with(run)) {
            close(glyph_x);
            open = OpenBackground{glyph_x, row_y, *run.background_color, run.background_corner_radius,
                                  run.background_border_color};
          }
        } else {
          run_end = layout.len;
          close(glyph_x);
        }
      }
    }
  }
  Pixels last_start = boundaries.empty() ? px(0) : boundaries.back().start_x;
  Pixels last_width = full_width - last_start;
  close(aligned_start(align, x, width, last_width) + last_width);
}

}  // namespace

// The measure function of a text's leaf node.
struct TextMeasure {
  TextStyle style;
  SharedString text;
  std::vector<TextRun> runs;
  std::shared_ptr<TextLayout::Slot> slot;
  Pixels font_size;
  Pixels line_height;

  Size<Pixels> operator()(Size<std::optional<Pixels>> known, Size<AvailableSpace> available, Window& window, App&) {
    bool definite = available.width.kind == AvailableSpace::Kind::Definite;
    std::optional<Pixels> wrap_width;
    if (style.white_space != WhiteSpace::Nowrap) {
      if (known.width) {
        wrap_width = known.width;
      } else if (definite) {
        wrap_width = available.width.value;
      }
    }
    std::optional<Pixels> truncate_width;
    if (style.text_overflow) {
      if (known.width) {
        truncate_width = known.width;
      } else if (definite) {
        truncate_width = style.line_clamp ? available.width.value * static_cast<float>(*style.line_clamp)
                                          : available.width.value;
      }
    }

    if (!truncate_width && slot->inner && slot->inner->size) {
      const TextLayoutInner& inner = *slot->inner;
      if (!wrap_width || (inner.wrap_width && inner.wrap_width->value == wrap_width->value)) return *inner.size;
    }

    SharedString shown = text;
    std::vector<TextRun> shown_runs = runs;
    if (truncate_width) {
      LineWrapperHandle wrapper = window.text_system().line_wrapper(font_of(style), font_size);
      TruncateFrom from =
          style.text_overflow->kind == TextOverflow::Kind::TruncateStart ? TruncateFrom::Start : TruncateFrom::End;
      TruncatedLine cut =
          wrapper->truncate_line(text, *truncate_width, style.text_overflow->marker, std::move(shown_runs), from);
      shown = std::move(cut.text);
      shown_runs = std::move(cut.runs);
    }

    std::vector<WrappedLine> lines =
        window.text_system().shape_text(shown, font_size, shown_runs, wrap_width, style.line_clamp);
    Size<Pixels> size;
    for (const WrappedLine& line : lines) {
      size.height = size.height + line_block_height(line, line_height);
      size.width = px(std::ceil(max_of(size.width, line_width(line)).value));
    }
    BorrowGuard writing(slot->writing);
    slot->inner = TextLayoutInner{std::move(lines), shown.size(), line_height, wrap_width, size, std::nullopt};
    return size;
  }
};

TextLayout::TextLayout() : slot_(std::make_shared<Slot>()) {}

LayoutId TextLayout::layout(SharedString text, std::optional<std::vector<TextRun>> runs, Window& window, App& app) {
  TextStyle style = window.text_style();
  Pixels rem_size = window.rem_size();
  Pixels font_size = style.font_size.to_pixels(rem_size);
  Pixels line_height = style.line_height_in_pixels(rem_size);
  std::vector<TextRun> text_runs = runs ? std::move(*runs) : std::vector<TextRun>{text_run_of(style, text.size())};
  TextMeasure measure{std::move(style), std::move(text), std::move(text_runs), slot_, font_size, line_height};
  return window.request_measured_layout(Style{}, app, std::move(measure));
}

const TextLayoutInner& TextLayout::measured(std::string_view what) const {
  if (!slot_->inner) util::fatal(fmt::format("measurement has not been performed{}", what));
  return *slot_->inner;
}

void TextLayout::prepaint(Bounds<Pixels> bounds, const SharedString& text) {
  if (!slot_->inner) util::fatal(fmt::format("measurement has not been performed on {}", text.view()));
  BorrowGuard writing(slot_->writing);
  slot_->inner->bounds = bounds;
}

void TextLayout::paint(const SharedString& text, Window& window, App&) {
  if (!slot_->inner) util::fatal(fmt::format("measurement has not been performed on {}", text.view()));
  const TextLayoutInner& inner = *slot_->inner;
  if (!inner.bounds) util::fatal(fmt::format("prepaint has not been performed on {}", text.view()));
  Bounds<Pixels> bounds = *inner.bounds;
  TextAlign align = window.text_style().text_align;
  Pixels y = bounds.origin.y;
  for (const WrappedLine& line : inner.lines) {
    bool rounded = std::any_of(line.decoration_runs.begin(), line.decoration_runs.end(), [](const DecorationRun& run) {
      return run.background_color && run.background_corner_radius > px(0);
    });
    Pixels overhang = rounded ? kBackgroundOverhang : px(0);
    Pixels height = line_block_height(line, inner.line_height);
    Bounds<Pixels> layer{{bounds.origin.x - overhang, y}, {line.width() + overhang * 2.0f, height}};
    window.paint_layer(layer, [&] {
      paint_run_backgrounds(line, bounds.origin.x, y, bounds.size.width, inner.line_height, align, window);
    });
    if (auto painted = line.paint({bounds.origin.x, y}, inner.line_height, align, bounds.size.width, window);
        !painted) {
      QZ_ERROR("painting a line of text failed: {}", painted.error().message());
    }
    y = y + height;
  }
}

TextHit TextLayout::index_for_position(Point<Pixels> position) const {
  const TextLayoutInner& inner = measured("");
  if (!inner.bounds) util::fatal("prepaint has not been performed");
  Bounds<Pixels> bounds = *inner.bounds;
  if (position.y < bounds.origin.y) return TextHit::nearest(0);
  size_t line_start = 0;
  Pixels line_top = bounds.origin.y;
  for (const WrappedLine& line : inner.lines) {
    Pixels height = line_block_height(line, inner.line_height);
    if (position.y < line_top + height) {
      std::span<const WrapBoundary> boundaries = line.wrap_boundaries();
      size_t row = static_cast<size_t>(std::floor(((position.y - line_top) / inner.line_height)));
      if (row > boundaries.size()) return TextHit::nearest(line_start);
      size_t row_start = 0;
      Pixels row_start_x;
      if (row > 0) {
        row_start = line.layout->boundary_glyph(boundaries[row - 1]).index;
        row_start_x = boundaries[row - 1].start_x;
      }
      size_t row_end = line.len();
      Pixels row_end_x = line.width();
      if (row < boundaries.size()) {
        row_end = line.layout->boundary_glyph(boundaries[row]).index;
        row_end_x = boundaries[row].start_x;
      }
      Pixels x = position.x - bounds.origin.x + row_start_x;
      if (x < row_start_x) return TextHit::nearest(line_start + row_start);
      if (!(x < row_end_x)) return TextHit::nearest(line_start + row_end);
      const LineLayout& layout = line.unwrapped_layout();
      for (auto run = layout.runs.rbegin(); run != layout.runs.rend(); ++run) {
        for (auto glyph = run->glyphs.rbegin(); glyph != run->glyphs.rend(); ++glyph) {
          if (!(x < glyph->position.x)) return TextHit::exactly(line_start + glyph->index);
        }
      }
      return TextHit::exactly(line_start);
    }
    line_start += line.len() + 1;
    line_top = line_top + height;
  }
  return TextHit::nearest(line_start == 0 ? 0 : line_start - 1);
}

std::optional<Point<Pixels>> TextLayout::position_for_index(size_t index) const {
  const TextLayoutInner& inner = measured("");
  if (!inner.bounds) util::fatal("prepaint has not been performed");
  size_t line_start = 0;
  Pixels y = inner.bounds->origin.y;
  for (const WrappedLine& line : inner.lines) {
    size_t line_end = line_start + line.len();
    if (index <= line_end) {
      std::optional<Point<Pixels>> at = line.position_for_index(index - line_start, inner.line_height);
      if (!at) return std::nullopt;
      return Point<Pixels>{at->x + inner.bounds->origin.x, at->y + y};
    }
    line_start = line_end + 1;
    y = y + line_block_height(line, inner.line_height);
  }
  return std::nullopt;
}

std::optional<Size<Pixels>> TextLayout::size() const { return slot_->inner ? slot_->inner->size : std::nullopt; }
std::optional<Bounds<Pixels>> TextLayout::bounds() const { return slot_->inner ? slot_->inner->bounds : std::nullopt; }
size_t TextLayout::len() const { return slot_->inner ? slot_->inner->len : 0; }
Pixels TextLayout::line_height() const { return slot_->inner ? slot_->inner->line_height : px(0); }
size_t TextLayout::line_count() const { return slot_->inner ? slot_->inner->lines.size() : 0; }
size_t TextLayout::row_count(size_t line) const {
  if (!slot_->inner || line >= slot_->inner->lines.size()) return 0;
  return slot_->inner->lines[line].layout->row_count();
}

// ---- StyledText

TextStyle highlight_text_style(TextStyle style, const HighlightStyle& highlight) {
  if (highlight.font_weight) style.font_weight = *highlight.font_weight;
  if (highlight.font_style) style.font_style = *highlight.font_style;
  if (highlight.color) style.color = Hsla::blend(style.color, *highlight.color);
  if (highlight.fade) style.color.a *= 1.0f - std::clamp(*highlight.fade, 0.0f, 1.0f);
  if (highlight.background_color) style.background_color = highlight.background_color;
  if (highlight.underline) style.underline = highlight.underline;
  if (highlight.strikethrough) style.strikethrough = highlight.strikethrough;
  return style;
}

std::vector<TextRun> runs_for_highlights(const TextStyle& style, size_t len,
                                         std::span<const std::pair<ByteRange, HighlightStyle>> highlights) {
  std::vector<TextRun> runs;
  size_t position = 0;
  for (const auto& [range, highlight] : highlights) {
    if (range.start > position) {
      runs.push_back(text_run_of(style, range.start - position));
      position = range.start;
    }
    // Reversed or overlapping ranges never cover a byte twice.
    size_t end = std::max(range.end, position);
    if (end > position) runs.push_back(text_run_of(highlight_text_style(style, highlight), end - position));
    position = end;
  }
  if (len > position) runs.push_back(text_run_of(style, len - position));
  return runs;
}

std::pair<LayoutId, std::monostate> StyledText::request_layout(const std::optional<GlobalElementId>&, Window& window,
                                                               App& app) {
  std::optional<std::vector<TextRun>> runs = std::move(runs_);
  runs_.reset();
  if (!runs && highlights_) {
    runs = runs_for_highlights(window.text_style(), text_.size(), *highlights_);
    highlights_.reset();
  }
  return {layout_.layout(text_, std::move(runs), window, app), {}};
}

std::monostate StyledText::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                                    Window&, App&) {
  layout_.prepaint(bounds, text_);
  return {};
}

void StyledText::paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
                       Window& window, App& app) {
  layout_.paint(text_, window, app);
}

AnyElement into_any_element(SharedString text) { return AnyElement::make(StyledText(std::move(text))); }

}  // namespace duve
