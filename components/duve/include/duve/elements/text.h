#pragma once
// Text as elements.
//
// `TextLayout` is the shared record through which a text element reaches the
// screen: at layout it adds a measured leaf whose measure function shapes,
// wraps and (when the style asks) truncates the text at whatever width the
// layout engine offers; prepaint records the final bounds; paint draws the
// run backgrounds and hands glyphs and decorations to the line painter. It
// also maps between window points and byte indexes of the text.
//
// `StyledText` is text with style runs, given ready-made or derived from
// highlight ranges over the window's text style. Plain strings are elements
// too (`into_any_element(SharedString)`) and take the window's text style.
//
//   root.child("Plain label");
//   root.child(StyledText("error: missing file").with_highlights({{{0, 5}, red}}));
//
// Main thread only. The handle is cheap to copy; a copy sees each new
// measurement as it happens.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "duve/borrow.h"
#include "duve/element.h"
#include "duve/highlight_style.h"
#include "duve/shared_string.h"
#include "duve/text_system/font.h"
#include "duve/text_system/window_text_system.h"

namespace duve {

// What a text layout knows after a measurement.
struct TextLayoutInner {
  std::vector<WrappedLine> lines;
  // Bytes actually laid out (after truncation); 0 after a shaping failure.
  size_t len = 0;
  Pixels line_height;
  std::optional<Pixels> wrap_width;
  std::optional<Size<Pixels>> size;
  // Set by prepaint; cleared by every new measurement.
  std::optional<Bounds<Pixels>> bounds;
};

// A hit test of a point against the text: `exact` when the point lies over a
// glyph (whose byte index is `index`), else `index` is the nearest one.
struct TextHit {
  bool exact = false;
  size_t index = 0;

  static TextHit exactly(size_t i) { return {true, i}; }
  static TextHit nearest(size_t i) { return {false, i}; }
  bool operator==(const TextHit&) const = default;
};

class TextLayout {
 public:
  TextLayout();

  // Adds the text's measured leaf to the layout; no runs means one run of
  // the window's text style over the whole text.
  LayoutId layout(SharedString text, std::optional<std::vector<TextRun>> runs, Window& window, App& app);
  void prepaint(Bounds<Pixels> bounds, const SharedString& text);
  void paint(const SharedString& text, Window& window, App& app);

  TextHit index_for_position(Point<Pixels> position) const;
  std::optional<Point<Pixels>> position_for_index(size_t index) const;

  // The last measurement, if any (read-only; for callers placing carets).
  std::optional<Size<Pixels>> size() const;
  std::optional<Bounds<Pixels>> bounds() const;
  size_t len() const;
  Pixels line_height() const;
  size_t line_count() const;
  // How many visual rows line `line` wraps into.
  size_t row_count(size_t line) const;

 private:
  struct Slot {
    std::optional<TextLayoutInner> inner;
    BorrowFlag writing;
  };
  friend struct TextMeasure;

  const TextLayoutInner& measured(std::string_view what) const;

  std::shared_ptr<Slot> slot_;
};

// Text with style runs.
class StyledText {
 public:
  explicit StyledText(SharedString text) : text_(std::move(text)) {}

  // Runs that cover the text exactly.
  StyledText&& with_runs(std::vector<TextRun> runs) && {
    runs_ = std::move(runs);
    return std::move(*this);
  }
  // Ranges highlighted over the window's text style, in order.
  StyledText&& with_highlights(std::vector<std::pair<ByteRange, HighlightStyle>> highlights) && {
    highlights_ = std::move(highlights);
    return std::move(*this);
  }

  const SharedString& text() const { return text_; }
  const TextLayout& layout() const { return layout_; }

  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, Window&,
                          App&);
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& window,
             App& app);

 private:
  SharedString text_;
  std::optional<std::vector<TextRun>> runs_;
  std::optional<std::vector<std::pair<ByteRange, HighlightStyle>>> highlights_;
  TextLayout layout_;
};

// `style` with a highlight applied: weight and font style replace, the colour
// blends the highlight's over it, a fade scales its alpha, background and
// decorations replace.
TextStyle highlight_text_style(TextStyle style, const HighlightStyle& highlight);

// Runs covering `len` bytes: plain `style` in the gaps, highlighted over each
// range (reversed ranges give empty runs).
std::vector<TextRun> runs_for_highlights(const TextStyle& style, size_t len,
                                         std::span<const std::pair<ByteRange, HighlightStyle>> highlights);

}  // namespace duve
