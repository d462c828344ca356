#pragma once
// Measuring characters of one font at one size, and cutting lines that do not
// fit.
//
// A `LineWrapper` caches the width of every character it measures (an array
// for ASCII, a map for the rest), so that truncating or self-wrapping a line
// asks the platform once per character for the wrapper's life. Wrappers are
// lent by the text system's pool and go back to it, caches filled, when their
// `LineWrapperHandle` is destroyed:
//
//   LineWrapperHandle wrapper = text_system->line_wrapper(font, px(13));
//   auto cut = wrapper->truncate_line(text, px(200), "…", std::move(runs), TruncateFrom::End);
//
// One holder at a time; the handle gives exclusive access.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "duve/shared_string.h"
#include "duve/text_system/font.h"
#include "duve/units.h"

namespace duve {

class PlatformTextSystem;
class TextSystem;

// Which end of a line a truncation cuts: `End` keeps the beginning and
// appends the truncation text, `Start` keeps the end and prepends it.
enum class TruncateFrom : uint8_t { Start, End };

// A line after truncation and the runs that cover it exactly.
struct TruncatedLine {
  SharedString text;
  std::vector<TextRun> runs;
  bool truncated = false;
};

class LineWrapper {
 public:
  LineWrapper(FontId font_id, Pixels font_size, std::shared_ptr<PlatformTextSystem> platform);

  // Whether a character belongs to a word (letters and digits of Latin and
  // Cyrillic, combining marks, and a few joining punctuation marks).
  static bool is_word_char(char32_t c);

  // The character's width through the caches.
  Pixels char_width(char32_t c);
  // The character's width as the platform lays it out, bypassing the caches.
  Pixels compute_width_for_char(char32_t c) const;

  // None when the line fits `width`; else the byte index to cut at, chosen so
  // that the kept part plus the truncation text is narrower than `width`.
  std::optional<size_t> should_truncate_line(std::string_view line, Pixels width, std::string_view truncation,
                                             TruncateFrom from);
  // The line to show and its runs. When nothing is cut the given line and
  // runs come back as they were (moved through, not copied); otherwise the
  // run in which the cut falls takes the truncation text's bytes and the runs
  // beyond the cut are dropped.
  TruncatedLine truncate_line(SharedString line, Pixels width, std::string_view truncation, std::vector<TextRun> runs,
                              TruncateFrom from);

  FontId font_id() const { return font_id_; }
  Pixels font_size() const { return font_size_; }

 private:
  std::array<std::optional<Pixels>, 128> ascii_widths_{};
  std::unordered_map<char32_t, Pixels> other_widths_;
  std::shared_ptr<PlatformTextSystem> platform_;
  FontId font_id_;
  Pixels font_size_;
};

// A wrapper on loan from the text system's pool; destroying the handle gives
// it back.
class LineWrapperHandle {
 public:
  LineWrapperHandle(std::unique_ptr<LineWrapper> wrapper, std::shared_ptr<TextSystem> text_system);
  ~LineWrapperHandle();
  LineWrapperHandle(LineWrapperHandle&&) noexcept = default;
  LineWrapperHandle& operator=(LineWrapperHandle&&) = delete;
  LineWrapperHandle(const LineWrapperHandle&) = delete;
  LineWrapperHandle& operator=(const LineWrapperHandle&) = delete;

  LineWrapper& operator*() { return *wrapper_; }
  LineWrapper* operator->() { return wrapper_.get(); }

 private:
  std::unique_ptr<LineWrapper> wrapper_;
  std::shared_ptr<TextSystem> text_system_;
};

}  // namespace duve
