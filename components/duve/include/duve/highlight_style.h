#pragma once
// Ranged overrides for text: a `HighlightStyle` sets some properties of the
// text it covers (every field optional), and `combine_highlights` merges two
// lists of highlighted byte ranges into one list of non-overlapping ranges.
//
//   CombinedHighlights it = combine_highlights(syntax, search_matches);
//   while (auto next = it.next()) paint(next->range, next->style);

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "duve/color.h"
#include "duve/text_style.h"

namespace duve {

#define DUVE_HIGHLIGHT_FIELDS(X)                \
  X(color, Hsla)                                \
  X(font_weight, FontWeight)                    \
  X(font_style, FontStyle)                      \
  X(background_color, Hsla)                     \
  X(underline, UnderlineStyle)                  \
  X(strikethrough, StrikethroughStyle)          \
  X(fade, float)

struct HighlightStyle {
#define DUVE_X(name, type) std::optional<type> name;
  DUVE_HIGHLIGHT_FIELDS(DUVE_X)
#undef DUVE_X

  // Layers `other` over this highlight: colours blend (the other on top),
  // fades compound, every other set field replaces.
  HighlightStyle& highlight(const HighlightStyle& other);

  bool operator==(const HighlightStyle&) const = default;
};

// A half-open range of byte offsets into a text.
struct ByteRange {
  size_t start = 0;
  size_t end = 0;

  constexpr bool operator==(const ByteRange&) const = default;
};

struct HighlightedRange {
  ByteRange range;
  HighlightStyle style;

  bool operator==(const HighlightedRange&) const = default;
};

// The lazy result of `combine_highlights`: ascending, non-overlapping ranges
// covering exactly the bytes where some input range is active, split wherever
// an input range starts or ends, each with the layered style of the inputs
// active there (in input order).
class CombinedHighlights {
 public:
  std::optional<HighlightedRange> next();

 private:
  friend CombinedHighlights combine_highlights(std::span<const HighlightedRange>, std::span<const HighlightedRange>);

  struct Endpoint {
    size_t position;
    size_t style_index;
    bool is_start;
  };

  std::vector<HighlightStyle> styles_;
  std::vector<Endpoint> endpoints_;  // sorted by position
  size_t cursor_ = 0;
  std::vector<size_t> active_;  // style indices, ascending
  size_t position_ = 0;
};

CombinedHighlights combine_highlights(std::span<const HighlightedRange> first,
                                      std::span<const HighlightedRange> second);

}  // namespace duve

template <>
struct fmt::formatter<duve::HighlightStyle> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(const duve::HighlightStyle& h, fmt::format_context& ctx) const;
};
