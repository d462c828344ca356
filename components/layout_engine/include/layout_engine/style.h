#pragma once
// The style of one layout node: everything the engine reads to size and place
// a box. Lengths are in the caller's unit (device pixels for the framework);
// percentages are fractions (0.5 is half) of the containing block.
//
// Defaults follow CSS where CSS has one, with these choices of our own:
// - sizes (`size`, `min_size`, `max_size`, `flex_basis`) are border-box sizes,
//   and a box is never smaller than its padding plus borders;
// - margins never collapse;
// - an unset alignment (`std::nullopt`) is CSS `normal`: stretch for
//   align-items and align-content, flex-start for justify-content in flex
//   containers and start (stretching `auto` tracks) in grid containers;
// - grid items are justified with stretch (CSS `normal`), baseline alignment
//   in a grid counts as start, rows and columns of the implicit grid are
//   `auto`, auto placement is row-major and sparse;
// - a leaf has no baseline: baseline alignment uses its border box's bottom;
//   across a column, baselines are the boxes' left edges;
// - an absolutely positioned box's containing block is its parent's padding
//   box (every box is a positioned ancestor); with auto insets it sits where
//   it would in the flow (after its block siblings, as the only item of a
//   flex line, at the start of a grid); between two insets it stretches
//   unless its own `align_self` aligns it;
// - a flex container sized by its content adds up its items' min- or
//   max-content widths, each held to the item's flex basis on the side it
//   cannot flex towards (a row), or takes the widest (a column, a wrapping
//   row's min-content);
// - a box whose height follows from its width through `aspect_ratio` grows
//   to fit its content unless it has a min-height or is a scroll container.

#include <cstdint>
#include <optional>
#include <vector>

#include "layout_engine/geometry.h"

namespace layout_engine {

// A length or a percentage (padding, gaps).
struct LengthPercentage {
  enum class Kind : unsigned char { Length, Percent };
  Kind kind = Kind::Length;
  float value = 0;

  static constexpr LengthPercentage length(float v) { return {Kind::Length, v}; }
  static constexpr LengthPercentage percent(float f) { return {Kind::Percent, f}; }
  bool operator==(const LengthPercentage&) const = default;
};

// A length, a percentage or `auto` (sizes, margins, insets, flex basis).
struct Dimension {
  enum class Kind : unsigned char { Auto, Length, Percent };
  Kind kind = Kind::Auto;
  float value = 0;

  static constexpr Dimension automatic() { return {Kind::Auto, 0}; }
  static constexpr Dimension length(float v) { return {Kind::Length, v}; }
  static constexpr Dimension percent(float f) { return {Kind::Percent, f}; }
  bool is_auto() const { return kind == Kind::Auto; }
  bool operator==(const Dimension&) const = default;
};

enum class Display : unsigned char { Block, Flex, Grid, None };
enum class Position : unsigned char { Relative, Absolute };
// Hidden and Scroll make the box a scroll container; Clip only clips.
enum class Overflow : unsigned char { Visible, Clip, Hidden, Scroll };
enum class AlignItems : unsigned char { Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
using AlignSelf = AlignItems;
enum class AlignContent : unsigned char { Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround };
using JustifyContent = AlignContent;
enum class FlexDirection : unsigned char { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : unsigned char { NoWrap, Wrap, WrapReverse };

// One grid track: a minimum and a maximum sizing function.
struct TrackSizing {
  enum class Min : unsigned char { Fixed, MinContent, MaxContent, Auto };
  enum class Max : unsigned char { Fixed, MinContent, MaxContent, Auto, Fraction };
  Min min = Min::Auto;
  Max max = Max::Auto;
  float min_value = 0;  // length of a Fixed minimum
  float max_value = 0;  // length of a Fixed maximum, or the flex factor of a Fraction

  static constexpr TrackSizing fixed(float v) { return {Min::Fixed, Max::Fixed, v, v}; }
  static constexpr TrackSizing automatic() { return {Min::Auto, Max::Auto, 0, 0}; }
  static constexpr TrackSizing max_content() { return {Min::MaxContent, Max::MaxContent, 0, 0}; }
  static constexpr TrackSizing min_content() { return {Min::MinContent, Max::MinContent, 0, 0}; }
  // minmax(min-content, <fr>fr)
  static constexpr TrackSizing min_content_fr(float fr) { return {Min::MinContent, Max::Fraction, 0, fr}; }
  // minmax(<min>, <fr>fr)
  static constexpr TrackSizing fixed_fr(float min, float fr) { return {Min::Fixed, Max::Fraction, min, fr}; }
  bool operator==(const TrackSizing&) const = default;
};

// `count` copies of one track, as CSS `repeat(count, track)` writes it.
std::vector<TrackSizing> repeat_tracks(std::uint16_t count, TrackSizing track);

// One end of an item's grid area.
struct GridPlacement {
  enum class Kind : unsigned char { Auto, Line, Span };
  Kind kind = Kind::Auto;
  std::int16_t value = 0;  // line number (negative counts from the end) or span count

  static constexpr GridPlacement automatic() { return {Kind::Auto, 0}; }
  static constexpr GridPlacement line(std::int16_t n) { return {Kind::Line, n}; }
  static constexpr GridPlacement span(std::uint16_t n) { return {Kind::Span, static_cast<std::int16_t>(n)}; }
  bool operator==(const GridPlacement&) const = default;
};

struct Style {
  Display display = Display::Block;
  Position position = Position::Relative;
  Point<Overflow> overflow{Overflow::Visible, Overflow::Visible};
  // Room reserved for a scroll bar on an axis whose overflow is Scroll: a
  // vertical bar (overflow.y) takes width, a horizontal one (overflow.x) height.
  float scrollbar_width = 0;
  // Offsets of an absolutely positioned box from its containing block, or of a
  // relatively positioned box from where it would be.
  Edges<Dimension> inset{Dimension::automatic(), Dimension::automatic(), Dimension::automatic(),
                         Dimension::automatic()};
  Size<Dimension> size{Dimension::automatic(), Dimension::automatic()};
  Size<Dimension> min_size{Dimension::automatic(), Dimension::automatic()};
  Size<Dimension> max_size{Dimension::automatic(), Dimension::automatic()};
  std::optional<float> aspect_ratio;  // width / height
  Edges<Dimension> margin{Dimension::length(0), Dimension::length(0), Dimension::length(0), Dimension::length(0)};
  Edges<LengthPercentage> padding;
  Edges<float> border;

  std::optional<AlignItems> align_items;
  std::optional<AlignSelf> align_self;
  std::optional<AlignContent> align_content;
  std::optional<JustifyContent> justify_content;
  Size<LengthPercentage> gap;  // width: between columns, height: between rows

  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  Dimension flex_basis = Dimension::automatic();
  float flex_grow = 0;
  float flex_shrink = 1;

  std::vector<TrackSizing> grid_template_rows;
  std::vector<TrackSizing> grid_template_columns;
  Line<GridPlacement> grid_row;
  Line<GridPlacement> grid_column;

  bool operator==(const Style&) const = default;
};

}  // namespace layout_engine
