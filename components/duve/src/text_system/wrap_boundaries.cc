#include "text_system/wrap_boundaries.h"

#include "duve/text_system/line_wrapper.h"
#include "util/utf8.h"

namespace duve {
namespace {

struct GlyphPosition {
  size_t run_ix = 0;
  size_t glyph_ix = 0;

  bool operator<(const GlyphPosition& o) const {
    return run_ix < o.run_ix || (run_ix == o.run_ix && glyph_ix < o.glyph_ix);
  }
};

char32_t char_at(std::string_view text, size_t index) {
  if (index >= text.size()) return U'\0';
  return util::utf8::decode(text.substr(index)).scalar;
}

// Which font run holds a byte index; moves only forward.
class FontRunCursor {
 public:
  explicit FontRunCursor(std::span<const FontRun> runs) : runs_(runs) {
    if (!runs_.empty()) end_ = runs_[0].len;
  }

  // Indexes past the last run belong to the last run.
  bool padded_at(size_t index) {
    if (runs_.empty()) return false;
    while (ix_ + 1 < runs_.size() && index >= end_) {
      ++ix_;
      end_ += runs_[ix_].len;
    }
    return runs_[ix_].padded;
  }

 private:
  std::span<const FontRun> runs_;
  size_t ix_ = 0;
  size_t end_ = 0;
};

}  // namespace

std::vector<WrapBoundary> compute_wrap_boundaries(const LineLayout& layout, std::string_view text,
                                                  std::span<const FontRun> runs, Pixels wrap_width,
                                                  std::optional<size_t> max_lines) {
  std::vector<WrapBoundary> boundaries;
  bool seen_non_space = false;
  WrapBoundary candidate;
  bool has_candidate = false;
  GlyphPosition last_boundary;
  Pixels last_boundary_x = px(0);
  char32_t previous_char = U'\0';
  bool previous_padded = false;
  // Set when a padded run ends glued to a non-space character: no break until
  // the next space or padded run, so the run is not split from its word.
  bool pending = false;
  FontRunCursor cursor(runs);

  const auto& shaped = layout.runs;
  for (size_t run_ix = 0; run_ix < shaped.size(); ++run_ix) {
    const auto& glyphs = shaped[run_ix].glyphs;
    for (size_t glyph_ix = 0; glyph_ix < glyphs.size(); ++glyph_ix) {
      const ShapedGlyph& glyph = glyphs[glyph_ix];
      char32_t c = char_at(text, glyph.index);
      if (c == U'\n') continue;

      bool padded = cursor.padded_at(glyph.index);
      Pixels x = glyph.position.x;
      if (padded) x -= kPaddedRunRoom;

      bool word_char = LineWrapper::is_word_char(c);
      auto usual_rule = [&] {
        if (word_char) return previous_char == U' ' && seen_non_space;
        return c != U' ' && seen_non_space;
      };
      bool is_candidate = false;
      if (previous_padded && !padded && c != U' ') {
        pending = true;
      } else {
        if (c == U' ' || padded) pending = false;
        if (padded && !previous_padded) {
          is_candidate = seen_non_space;
        } else if (padded && previous_padded) {
          is_candidate = word_char && previous_char == U' ' && seen_non_space;
        } else {
          is_candidate = !pending && usual_rule();
        }
      }
      if (is_candidate) {
        candidate = WrapBoundary{run_ix, glyph_ix, x};
        has_candidate = true;
      }
      if (c != U' ') seen_non_space = true;

      Pixels next_x = layout.width;
      if (glyph_ix + 1 < glyphs.size()) {
        next_x = glyphs[glyph_ix + 1].position.x;
      } else {
        for (size_t r = run_ix + 1; r < shaped.size(); ++r) {
          if (!shaped[r].glyphs.empty()) {
            next_x = shaped[r].glyphs.front().position.x;
            break;
          }
        }
      }

      GlyphPosition here{run_ix, glyph_ix};
      if (next_x - last_boundary_x > wrap_width && last_boundary < here) {
        // A limit of 0 wraps around to no limit.
        if (max_lines && boundaries.size() == *max_lines - 1) return boundaries;
        WrapBoundary boundary = has_candidate ? candidate : WrapBoundary{run_ix, glyph_ix, x};
        last_boundary = {boundary.run_ix, boundary.glyph_ix};
        last_boundary_x = boundary.start_x;
        has_candidate = false;
        boundaries.push_back(boundary);
      }

      previous_char = c;
      previous_padded = padded;
    }
  }
  return boundaries;
}

}  // namespace duve
