#pragma once
// `Style` is the complete description of how one element is laid out and
// painted: its box, its flexbox and grid parameters, its paint, its cursor and
// an override of the inherited text style. Elements never fill a `Style`
// field by field: they carry `StyleRefinement`s (every field optional, set by
// builder calls, see styled.h), and an element's style for a frame is the
// `Style` default with its refinements applied in order.
//
//   StyleRefinement base;
//   base.display = Display::Flex;
//   base.size.width = px(120);
//   Style style;               // the defaults
//   style.refine(base);        // width 120px, height still auto
//
// A refinement overrides exactly the fields it sets, geometry component by
// component, and never clears a field. Every field list lives in
// DUVE_STYLE_FIELDS only: `Style`, `StyleRefinement`, both `refine`s,
// equality and the debug text are all generated from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "duve/background.h"
#include "duve/color.h"
#include "duve/enum_names.h"
#include "duve/geometry.h"
#include "duve/length.h"
#include "duve/refinement.h"
#include "duve/text_style.h"

namespace duve {

#define DUVE_DISPLAY(X) X(Block) X(Flex) X(Grid) X(None)
DUVE_NAMED_ENUM(Display, uint8_t, DUVE_DISPLAY)

#define DUVE_VISIBILITY(X) X(Visible) X(Hidden)
DUVE_NAMED_ENUM(Visibility, uint8_t, DUVE_VISIBILITY)

#define DUVE_OVERFLOW(X) X(Visible) X(Clip) X(Hidden) X(Scroll)
DUVE_NAMED_ENUM(Overflow, uint8_t, DUVE_OVERFLOW)

#define DUVE_POSITION(X) X(Relative) X(Absolute)
DUVE_NAMED_ENUM(Position, uint8_t, DUVE_POSITION)

#define DUVE_ALIGN_ITEMS(X) X(Start) X(End) X(FlexStart) X(FlexEnd) X(Center) X(Baseline) X(Stretch)
DUVE_NAMED_ENUM(AlignItems, uint8_t, DUVE_ALIGN_ITEMS)
DUVE_NAMED_ENUM(AlignSelf, uint8_t, DUVE_ALIGN_ITEMS)

#define DUVE_ALIGN_CONTENT(X) \
  X(Start) X(End) X(FlexStart) X(FlexEnd) X(Center) X(Stretch) X(SpaceBetween) X(SpaceEvenly) X(SpaceAround)
DUVE_NAMED_ENUM(AlignContent, uint8_t, DUVE_ALIGN_CONTENT)
DUVE_NAMED_ENUM(JustifyContent, uint8_t, DUVE_ALIGN_CONTENT)

#define DUVE_FLEX_DIRECTION(X) X(Row) X(Column) X(RowReverse) X(ColumnReverse)
DUVE_NAMED_ENUM(FlexDirection, uint8_t, DUVE_FLEX_DIRECTION)

#define DUVE_FLEX_WRAP(X) X(NoWrap) X(Wrap) X(WrapReverse)
DUVE_NAMED_ENUM(FlexWrap, uint8_t, DUVE_FLEX_WRAP)

// 32 bits: quads carry it to the renderer as is.
#define DUVE_BORDER_STYLE(X) X(Solid) X(Dashed)
DUVE_NAMED_ENUM(BorderStyle, uint32_t, DUVE_BORDER_STYLE)

#define DUVE_CURSOR_STYLE(X)                                                                                        \
  X(Arrow) X(IBeam) X(Crosshair) X(ClosedHand) X(OpenHand) X(PointingHand) X(ResizeLeft) X(ResizeRight)            \
  X(ResizeLeftRight) X(ResizeUp) X(ResizeDown) X(ResizeUpDown) X(ResizeUpLeftDownRight) X(ResizeUpRightDownLeft) \
  X(ResizeColumn) X(ResizeRow) X(IBeamCursorForVerticalLayout) X(OperationNotAllowed) X(DragLink) X(DragCopy)      \
  X(ContextualMenu) X(None)
DUVE_NAMED_ENUM(CursorStyle, uint8_t, DUVE_CURSOR_STYLE)

// A line of a grid, a span of tracks, or automatic placement.
struct GridPlacement {
  enum class Kind : uint8_t { Line, Span, Auto };

  Kind kind = Kind::Auto;
  int16_t line = 0;
  uint16_t span = 0;

  static constexpr GridPlacement at_line(int16_t n) { return {Kind::Line, n, 0}; }
  static constexpr GridPlacement spanning(uint16_t n) { return {Kind::Span, 0, n}; }
  static constexpr GridPlacement automatic() { return {}; }

  constexpr bool operator==(const GridPlacement&) const = default;
};

struct GridRange {
  GridPlacement start;
  GridPlacement end;

  constexpr bool operator==(const GridRange&) const = default;
};

// An element's cell in its parent's grid.
struct GridLocation {
  GridRange row;
  GridRange column;

  constexpr bool operator==(const GridLocation&) const = default;
};

struct BoxShadow {
  Hsla color;
  Point<Pixels> offset;
  Pixels blur_radius;
  Pixels spread_radius;

  bool operator==(const BoxShadow&) const = default;
};

// The paint of an element's box.
struct Fill {
  Background color;

  constexpr Fill() = default;
  constexpr Fill(Background background) : color(background) {}
  constexpr Fill(Hsla solid) : color(solid_background(solid)) {}
  Fill(Rgba solid) : color(solid_background(solid.to_hsla())) {}

  constexpr bool operator==(const Fill&) const = default;
};

template <>
struct RefinementTraits<TextStyleRefinement> {
  using type = TextStyleRefinement;
};

// name, type in `Style`, default
#define DUVE_STYLE_FIELDS(X)                                                          \
  X(display, Display, Display::Block)                                                 \
  X(visibility, Visibility, Visibility::Visible)                                      \
  X(overflow, Point<Overflow>, (Point<Overflow>{Overflow::Visible, Overflow::Visible})) \
  X(scrollbar_width, AbsoluteLength, px(0.0f))                                        \
  X(allow_concurrent_scroll, bool, false)                                             \
  X(restrict_scroll_to_axis, bool, false)                                             \
  X(position, Position, Position::Relative)                                           \
  X(inset, Edges<Length>, Edges<Length>::all(auto_length()))                          \
  X(size, Size<Length>, Size<Length>::square(auto_length()))                          \
  X(min_size, Size<Length>, Size<Length>::square(auto_length()))                      \
  X(max_size, Size<Length>, Size<Length>::square(auto_length()))                      \
  X(aspect_ratio, std::optional<float>, std::nullopt)                                 \
  X(margin, Edges<Length>, Edges<Length>::all(px(0.0f)))                              \
  X(padding, Edges<DefiniteLength>, Edges<DefiniteLength>::all(px(0.0f)))             \
  X(border_widths, Edges<AbsoluteLength>, Edges<AbsoluteLength>::all(px(0.0f)))       \
  X(align_items, std::optional<AlignItems>, std::nullopt)                             \
  X(align_self, std::optional<AlignSelf>, std::nullopt)                               \
  X(align_content, std::optional<AlignContent>, std::nullopt)                         \
  X(justify_content, std::optional<JustifyContent>, std::nullopt)                     \
  X(gap, Size<DefiniteLength>, Size<DefiniteLength>::square(px(0.0f)))                \
  X(flex_direction, FlexDirection, FlexDirection::Row)                                \
  X(flex_wrap, FlexWrap, FlexWrap::NoWrap)                                            \
  X(flex_basis, Length, auto_length())                                                \
  X(flex_grow, float, 0.0f)                                                           \
  X(flex_shrink, float, 1.0f)                                                         \
  X(background, std::optional<Fill>, std::nullopt)                                    \
  X(border_color, std::optional<Hsla>, std::nullopt)                                  \
  X(border_style, BorderStyle, BorderStyle::Solid)                                    \
  X(corner_radii, Corners<AbsoluteLength>, Corners<AbsoluteLength>::all(px(0.0f)))    \
  X(box_shadow, std::vector<BoxShadow>, std::vector<BoxShadow>())                     \
  X(text, TextStyleRefinement, TextStyleRefinement())                                 \
  X(mouse_cursor, std::optional<CursorStyle>, std::nullopt)                           \
  X(opacity, std::optional<float>, std::nullopt)                                      \
  X(grid_cols, std::optional<uint16_t>, std::nullopt)                                 \
  X(grid_cols_min_content, std::optional<uint16_t>, std::nullopt)                     \
  X(grid_cols_auto, std::optional<uint16_t>, std::nullopt)                            \
  X(grid_rows, std::optional<uint16_t>, std::nullopt)                                 \
  X(grid_location, std::optional<GridLocation>, std::nullopt)

struct StyleRefinement {
#define DUVE_X(name, type, default_value) RefinementOf<type> name;
  DUVE_STYLE_FIELDS(DUVE_X)
#undef DUVE_X

  // Layers `other` over this refinement; the result is still a refinement.
  StyleRefinement& refine(const StyleRefinement& other);
  bool is_some() const;

  bool operator==(const StyleRefinement&) const = default;
};

struct Style {
#define DUVE_X(name, type, default_value) type name = default_value;
  DUVE_STYLE_FIELDS(DUVE_X)
#undef DUVE_X

  Style& refine(const StyleRefinement& refinement);

  bool operator==(const Style&) const = default;
};

}  // namespace duve

template <>
struct fmt::formatter<duve::GridPlacement> : fmt::formatter<std::string_view> {
  auto format(const duve::GridPlacement& g, fmt::format_context& ctx) const {
    switch (g.kind) {
      case duve::GridPlacement::Kind::Line: return fmt::format_to(ctx.out(), "Line({})", g.line);
      case duve::GridPlacement::Kind::Span: return fmt::format_to(ctx.out(), "Span({})", g.span);
      case duve::GridPlacement::Kind::Auto: break;
    }
    return fmt::format_to(ctx.out(), "Auto");
  }
};

template <>
struct fmt::formatter<duve::GridLocation> : fmt::formatter<std::string_view> {
  auto format(const duve::GridLocation& g, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "GridLocation {{ row: {}..{}, column: {}..{} }}", g.row.start, g.row.end,
                          g.column.start, g.column.end);
  }
};

template <>
struct fmt::formatter<duve::BoxShadow> : fmt::formatter<std::string_view> {
  auto format(const duve::BoxShadow& s, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "BoxShadow {{ color: {}, offset: {}, blur_radius: {}, spread_radius: {} }}",
                          s.color, s.offset, s.blur_radius, s.spread_radius);
  }
};

template <>
struct fmt::formatter<duve::Fill> : fmt::formatter<std::string_view> {
  auto format(const duve::Fill& f, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Color({})", f.color);
  }
};

template <>
struct fmt::formatter<duve::StyleRefinement> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(const duve::StyleRefinement& r, fmt::format_context& ctx) const;
};
