#pragma once
// Style builders for anything that carries a `StyleRefinement`.
//
// An element derives from `Styled<Self>` and exposes its refinement through
// `StyleRefinement& style()`; every builder then sets fields of that
// refinement in place and hands back the element itself, so a chain reads
//
//   div().flex().flex_col().gap(px(8)).p(px(12)).bg(rgb(0x1e1e1e)).rounded(px(6))
//
// and never copies the refinement: on a temporary each builder returns an
// rvalue reference (the chain can be moved into a parent), on a named element
// an lvalue reference. Builders only set fields; they never clear one.

#include <cstdint>
#include <utility>
#include <vector>

#include "duve/style.h"

// Defines one builder as an lvalue overload (the body, with `s` naming the
// refinement) and an rvalue overload that forwards to it.
#define DUVE_STYLE_BUILDER(name, params, args, body) \
  Self& name params& {                                \
    StyleRefinement& s = self().style();              \
    body;                                             \
    return self();                                    \
  }                                                   \
  Self&& name params&& { return std::move(this->name args); }

namespace duve {

template <class Self>
class Styled {
 public:
  // Display and visibility.
  DUVE_STYLE_BUILDER(block, (), (), s.display = Display::Block)
  DUVE_STYLE_BUILDER(flex, (), (), s.display = Display::Flex)
  DUVE_STYLE_BUILDER(grid, (), (), s.display = Display::Grid)
  // Takes the element out of layout.
  DUVE_STYLE_BUILDER(hidden, (), (), s.display = Display::None)
  DUVE_STYLE_BUILDER(visible, (), (), s.visibility = Visibility::Visible)
  // Keeps the element's space but paints nothing.
  DUVE_STYLE_BUILDER(invisible, (), (), s.visibility = Visibility::Hidden)

  // Overflow.
  DUVE_STYLE_BUILDER(overflow_hidden, (), (), (s.overflow.x = Overflow::Hidden, s.overflow.y = Overflow::Hidden))
  DUVE_STYLE_BUILDER(overflow_x_hidden, (), (), s.overflow.x = Overflow::Hidden)
  DUVE_STYLE_BUILDER(overflow_y_hidden, (), (), s.overflow.y = Overflow::Hidden)

  // Position and insets.
  DUVE_STYLE_BUILDER(relative, (), (), s.position = Position::Relative)
  DUVE_STYLE_BUILDER(absolute, (), (), s.position = Position::Absolute)
  DUVE_STYLE_BUILDER(inset, (Length v), (v), (s.inset.top = v, s.inset.right = v, s.inset.bottom = v, s.inset.left = v))
  DUVE_STYLE_BUILDER(top, (Length v), (v), s.inset.top = v)
  DUVE_STYLE_BUILDER(right, (Length v), (v), s.inset.right = v)
  DUVE_STYLE_BUILDER(bottom, (Length v), (v), s.inset.bottom = v)
  DUVE_STYLE_BUILDER(left, (Length v), (v), s.inset.left = v)

  // Sizes.
  DUVE_STYLE_BUILDER(w, (Length v), (v), s.size.width = v)
  DUVE_STYLE_BUILDER(h, (Length v), (v), s.size.height = v)
  DUVE_STYLE_BUILDER(size, (Length v), (v), (s.size.width = v, s.size.height = v))
  DUVE_STYLE_BUILDER(w_full, (), (), s.size.width = duve::relative(1.0f))
  DUVE_STYLE_BUILDER(h_full, (), (), s.size.height = duve::relative(1.0f))
  DUVE_STYLE_BUILDER(size_full, (), (), (s.size.width = duve::relative(1.0f), s.size.height = duve::relative(1.0f)))
  DUVE_STYLE_BUILDER(min_w, (Length v), (v), s.min_size.width = v)
  DUVE_STYLE_BUILDER(min_h, (Length v), (v), s.min_size.height = v)
  DUVE_STYLE_BUILDER(max_w, (Length v), (v), s.max_size.width = v)
  DUVE_STYLE_BUILDER(max_h, (Length v), (v), s.max_size.height = v)
  DUVE_STYLE_BUILDER(aspect_ratio, (float ratio), (ratio), s.aspect_ratio = ratio)

  // Margin (may be auto) and padding.
  DUVE_STYLE_BUILDER(m, (Length v), (v), (s.margin.top = v, s.margin.right = v, s.margin.bottom = v, s.margin.left = v))
  DUVE_STYLE_BUILDER(m_x, (Length v), (v), (s.margin.left = v, s.margin.right = v))
  DUVE_STYLE_BUILDER(m_y, (Length v), (v), (s.margin.top = v, s.margin.bottom = v))
  DUVE_STYLE_BUILDER(mt, (Length v), (v), s.margin.top = v)
  DUVE_STYLE_BUILDER(mr, (Length v), (v), s.margin.right = v)
  DUVE_STYLE_BUILDER(mb, (Length v), (v), s.margin.bottom = v)
  DUVE_STYLE_BUILDER(ml, (Length v), (v), s.margin.left = v)
  DUVE_STYLE_BUILDER(p, (DefiniteLength v), (v),
                     (s.padding.top = v, s.padding.right = v, s.padding.bottom = v, s.padding.left = v))
  DUVE_STYLE_BUILDER(p_x, (DefiniteLength v), (v), (s.padding.left = v, s.padding.right = v))
  DUVE_STYLE_BUILDER(p_y, (DefiniteLength v), (v), (s.padding.top = v, s.padding.bottom = v))
  DUVE_STYLE_BUILDER(pt, (DefiniteLength v), (v), s.padding.top = v)
  DUVE_STYLE_BUILDER(pr, (DefiniteLength v), (v), s.padding.right = v)
  DUVE_STYLE_BUILDER(pb, (DefiniteLength v), (v), s.padding.bottom = v)
  DUVE_STYLE_BUILDER(pl, (DefiniteLength v), (v), s.padding.left = v)

  // Flexbox.
  DUVE_STYLE_BUILDER(flex_row, (), (), s.flex_direction = FlexDirection::Row)
  DUVE_STYLE_BUILDER(flex_col, (), (), s.flex_direction = FlexDirection::Column)
  DUVE_STYLE_BUILDER(flex_row_reverse, (), (), s.flex_direction = FlexDirection::RowReverse)
  DUVE_STYLE_BUILDER(flex_col_reverse, (), (), s.flex_direction = FlexDirection::ColumnReverse)
  DUVE_STYLE_BUILDER(flex_wrap, (), (), s.flex_wrap = FlexWrap::Wrap)
  DUVE_STYLE_BUILDER(flex_grow, (float v = 1.0f), (v), s.flex_grow = v)
  DUVE_STYLE_BUILDER(flex_shrink, (float v = 1.0f), (v), s.flex_shrink = v)
  DUVE_STYLE_BUILDER(flex_shrink_0, (), (), s.flex_shrink = 0.0f)
  DUVE_STYLE_BUILDER(flex_basis, (Length v), (v), s.flex_basis = v)
  // Grows and shrinks from a zero basis: children share the space evenly.
  DUVE_STYLE_BUILDER(flex_1, (), (),
                     (s.flex_grow = 1.0f, s.flex_shrink = 1.0f, s.flex_basis = Length(relative(0.0f))))
  DUVE_STYLE_BUILDER(flex_none, (), (), (s.flex_grow = 0.0f, s.flex_shrink = 0.0f))
  DUVE_STYLE_BUILDER(items_start, (), (), s.align_items = AlignItems::FlexStart)
  DUVE_STYLE_BUILDER(items_end, (), (), s.align_items = AlignItems::FlexEnd)
  DUVE_STYLE_BUILDER(items_center, (), (), s.align_items = AlignItems::Center)
  DUVE_STYLE_BUILDER(items_baseline, (), (), s.align_items = AlignItems::Baseline)
  DUVE_STYLE_BUILDER(items_stretch, (), (), s.align_items = AlignItems::Stretch)
  DUVE_STYLE_BUILDER(self_center, (), (), s.align_self = AlignSelf::Center)
  DUVE_STYLE_BUILDER(justify_start, (), (), s.justify_content = JustifyContent::Start)
  DUVE_STYLE_BUILDER(justify_end, (), (), s.justify_content = JustifyContent::End)
  DUVE_STYLE_BUILDER(justify_center, (), (), s.justify_content = JustifyContent::Center)
  DUVE_STYLE_BUILDER(justify_between, (), (), s.justify_content = JustifyContent::SpaceBetween)
  DUVE_STYLE_BUILDER(justify_around, (), (), s.justify_content = JustifyContent::SpaceAround)
  DUVE_STYLE_BUILDER(justify_evenly, (), (), s.justify_content = JustifyContent::SpaceEvenly)
  DUVE_STYLE_BUILDER(gap, (DefiniteLength v), (v), (s.gap.width = v, s.gap.height = v))
  DUVE_STYLE_BUILDER(gap_x, (DefiniteLength v), (v), s.gap.width = v)
  DUVE_STYLE_BUILDER(gap_y, (DefiniteLength v), (v), s.gap.height = v)

  // Grid.
  DUVE_STYLE_BUILDER(grid_cols, (uint16_t n), (n), s.grid_cols = n)
  DUVE_STYLE_BUILDER(grid_rows, (uint16_t n), (n), s.grid_rows = n)
  DUVE_STYLE_BUILDER(grid_location, (GridLocation l), (l), s.grid_location = l)

  // Borders and corners.
  DUVE_STYLE_BUILDER(border, (AbsoluteLength v), (v),
                     (s.border_widths.top = v, s.border_widths.right = v, s.border_widths.bottom = v,
                      s.border_widths.left = v))
  DUVE_STYLE_BUILDER(border_t, (AbsoluteLength v), (v), s.border_widths.top = v)
  DUVE_STYLE_BUILDER(border_r, (AbsoluteLength v), (v), s.border_widths.right = v)
  DUVE_STYLE_BUILDER(border_b, (AbsoluteLength v), (v), s.border_widths.bottom = v)
  DUVE_STYLE_BUILDER(border_l, (AbsoluteLength v), (v), s.border_widths.left = v)
  DUVE_STYLE_BUILDER(border_color, (Hsla c), (c), s.border_color = c)
  DUVE_STYLE_BUILDER(border_dashed, (), (), s.border_style = BorderStyle::Dashed)
  DUVE_STYLE_BUILDER(rounded, (AbsoluteLength v), (v),
                     (s.corner_radii.top_left = v, s.corner_radii.top_right = v, s.corner_radii.bottom_right = v,
                      s.corner_radii.bottom_left = v))
  DUVE_STYLE_BUILDER(rounded_tl, (AbsoluteLength v), (v), s.corner_radii.top_left = v)
  DUVE_STYLE_BUILDER(rounded_tr, (AbsoluteLength v), (v), s.corner_radii.top_right = v)
  DUVE_STYLE_BUILDER(rounded_br, (AbsoluteLength v), (v), s.corner_radii.bottom_right = v)
  DUVE_STYLE_BUILDER(rounded_bl, (AbsoluteLength v), (v), s.corner_radii.bottom_left = v)

  // Paint.
  DUVE_STYLE_BUILDER(bg, (Fill f), (f), s.background = f)
  DUVE_STYLE_BUILDER(opacity, (float v), (v), s.opacity = v)
  DUVE_STYLE_BUILDER(shadow, (std::vector<BoxShadow> shadows), (std::move(shadows)), s.box_shadow = std::move(shadows))
  DUVE_STYLE_BUILDER(cursor, (CursorStyle c), (c), s.mouse_cursor = c)
  DUVE_STYLE_BUILDER(cursor_pointer, (), (), s.mouse_cursor = CursorStyle::PointingHand)

  // Text, inherited by the element's content.
  DUVE_STYLE_BUILDER(text_color, (Hsla c), (c), s.text.color = c)
  DUVE_STYLE_BUILDER(text_bg, (Hsla c), (c), s.text.background_color = c)
  DUVE_STYLE_BUILDER(text_size, (AbsoluteLength v), (v), s.text.font_size = v)
  DUVE_STYLE_BUILDER(line_height, (DefiniteLength v), (v), s.text.line_height = v)
  DUVE_STYLE_BUILDER(font_family, (SharedString family), (std::move(family)), s.text.font_family = std::move(family))
  DUVE_STYLE_BUILDER(font_features, (FontFeatures f), (std::move(f)), s.text.font_features = std::move(f))
  DUVE_STYLE_BUILDER(font_weight, (FontWeight w), (w), s.text.font_weight = w)
  DUVE_STYLE_BUILDER(italic, (), (), s.text.font_style = FontStyle::Italic)
  DUVE_STYLE_BUILDER(text_align, (TextAlign a), (a), s.text.text_align = a)
  DUVE_STYLE_BUILDER(text_center, (), (), s.text.text_align = TextAlign::Center)
  DUVE_STYLE_BUILDER(whitespace_nowrap, (), (), s.text.white_space = WhiteSpace::Nowrap)
  DUVE_STYLE_BUILDER(text_overflow, (TextOverflow t), (std::move(t)), s.text.text_overflow = std::move(t))
  // One line, cut at the end with an ellipsis.
  DUVE_STYLE_BUILDER(truncate, (), (),
                     (s.text.white_space = WhiteSpace::Nowrap, s.text.text_overflow = TextOverflow::truncate("…")))
  DUVE_STYLE_BUILDER(line_clamp, (size_t lines), (lines), s.text.line_clamp = lines)
  DUVE_STYLE_BUILDER(underline, (UnderlineStyle u), (u), s.text.underline = u)
  DUVE_STYLE_BUILDER(strikethrough, (StrikethroughStyle st), (st), s.text.strikethrough = st)

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace duve

#undef DUVE_STYLE_BUILDER
