#include "duve/text_system/window_text_system.h"

#include <algorithm>

#include "util/log.h"

namespace duve {
namespace {

// A buffer from the text system's pool, given back when done.
class PooledFontRuns {
 public:
  explicit PooledFontRuns(TextSystem& text_system) : text_system_(text_system), runs_(text_system.take_font_runs()) {
    runs_.clear();
  }
  ~PooledFontRuns() { text_system_.return_font_runs(std::move(runs_)); }
  PooledFontRuns(const PooledFontRuns&) = delete;
  PooledFontRuns& operator=(const PooledFontRuns&) = delete;

  std::vector<FontRun>& operator*() { return runs_; }
  std::vector<FontRun>* operator->() { return &runs_; }

 private:
  TextSystem& text_system_;
  std::vector<FontRun> runs_;
};

// Appends `len` bytes of `font_id` to the font runs, merging with the last
// run when neither the font, the padding nor the decorations changed.
void push_font_run(std::vector<FontRun>& runs, size_t len, FontId font_id, bool padded, bool decorations_changed) {
  if (!runs.empty() && !decorations_changed && runs.back().font_id == font_id && runs.back().padded == padded) {
    runs.back().len += len;
  } else {
    runs.push_back(FontRun{len, font_id, padded});
  }
}

}  // namespace

Size<Pixels> WrappedLine::size(Pixels line_height) const {
  return {layout->max_row_width(), line_height * static_cast<float>(layout->row_count())};
}

util::Result<void> ShapedLine::paint(Point<Pixels> origin, Pixels line_height, LinePaintTarget& window) const {
  return paint_line(origin, *layout, line_height, TextAlign::Left, std::nullopt, decoration_runs, {}, window);
}

util::Result<void> WrappedLine::paint(Point<Pixels> origin, Pixels line_height, TextAlign align,
                                      std::optional<Pixels> align_width, LinePaintTarget& window) const {
  return paint_line(origin, *layout->unwrapped_layout, line_height, align, align_width, decoration_runs,
                    layout->wrap_boundaries, window);
}

WindowTextSystem::WindowTextSystem(std::shared_ptr<TextSystem> text_system)
    : text_system_(std::move(text_system)), line_layout_cache_(text_system_->platform()) {}

namespace {

// The font runs of a line: a new run wherever the font, the padding, the
// colour, the underline or the strikethrough changes (backgrounds do not
// split shaping).
void font_runs_for_line(TextSystem& text_system, std::span<const TextRun> runs, std::vector<FontRun>& out) {
  const TextRun* previous = nullptr;
  for (const TextRun& run : runs) {
    bool decorations_changed = !previous || previous->color != run.color || previous->underline != run.underline ||
                               previous->strikethrough != run.strikethrough;
    push_font_run(out, run.len, text_system.resolve_font(run.font), run.padded(), decorations_changed);
    previous = &run;
  }
}

}  // namespace

std::shared_ptr<const LineLayout> WindowTextSystem::layout_line(std::string_view text, Pixels font_size,
                                                                std::span<const TextRun> runs,
                                                                std::optional<Pixels> force_width) {
  PooledFontRuns font_runs(*text_system_);
  font_runs_for_line(*text_system_, runs, *font_runs);
  return line_layout_cache_.layout_line(text, font_size, *font_runs, force_width);
}

ShapedLine WindowTextSystem::shape_line(SharedString text, Pixels font_size, std::span<const TextRun> runs,
                                        std::optional<Pixels> force_width) {
  std::vector<DecorationRun> decoration_runs;
  decoration_runs.reserve(std::min<size_t>(runs.size(), 32));
  for (const TextRun& run : runs) {
    if (!decoration_runs.empty() && decoration_runs.back().mergeable_with(run)) {
      decoration_runs.back().len += static_cast<uint32_t>(run.len);
    } else {
      decoration_runs.push_back(DecorationRun::from_run(run, static_cast<uint32_t>(run.len)));
    }
  }

  PooledFontRuns font_runs(*text_system_);
  font_runs_for_line(*text_system_, runs, *font_runs);
  auto layout = line_layout_cache_.layout_line(text, font_size, *font_runs, force_width);
  return ShapedLine{std::move(text), std::move(layout), std::move(decoration_runs)};
}

std::vector<WrappedLine> WindowTextSystem::shape_text(SharedString text, Pixels font_size,
                                                      std::span<const TextRun> runs,
                                                      std::optional<Pixels> wrap_width,
                                                      std::optional<size_t> max_lines) {
  // The queue of runs with bytes left: its head and how much of it is left.
  size_t head = 0;
  size_t head_left = 0;
  auto skip_empty = [&] {
    while (head < runs.size() && runs[head].len == 0) ++head;
    head_left = head < runs.size() ? runs[head].len : 0;
  };
  auto consume = [&](size_t n) {
    head_left -= n;
    if (head_left == 0) {
      ++head;
      skip_empty();
    }
  };
  skip_empty();

  std::vector<WrappedLine> lines;
  PooledFontRuns font_runs(*text_system_);
  size_t boundaries_made = 0;
  std::string_view all = text.view();
  bool single_line = all.find('\n') == std::string_view::npos;

  size_t line_start = 0;
  while (true) {
    size_t newline = all.find('\n', line_start);
    size_t line_end = newline == std::string_view::npos ? all.size() : newline;
    SharedString line_text = single_line ? text : SharedString(all.substr(line_start, line_end - line_start));

    font_runs->clear();
    std::vector<DecorationRun> decoration_runs;
    decoration_runs.reserve(32);
    size_t left = line_text.size();
    while (left > 0) {
      if (head >= runs.size()) {
        QZ_LOG_TARGET(util::log::Level::Warn, "duve::text_system",
                      "`TextRun`s do not cover the entire to be shaped text");
        break;
      }
      const TextRun& run = runs[head];
      size_t n = std::min(left, head_left);

      bool decorations_changed = true;
      if (!decoration_runs.empty() && decoration_runs.back().mergeable_with(run)) {
        decoration_runs.back().len += static_cast<uint32_t>(n);
        decorations_changed = false;
      } else {
        decoration_runs.push_back(DecorationRun::from_run(run, static_cast<uint32_t>(n)));
      }
      push_font_run(*font_runs, n, text_system_->resolve_font(run.font), run.padded(), decorations_changed);

      consume(n);
      left -= n;
    }

    std::optional<size_t> row_limit;
    if (max_lines) row_limit = *max_lines > boundaries_made ? *max_lines - boundaries_made : 0;
    auto layout = line_layout_cache_.layout_wrapped_line(line_text, font_size, *font_runs, wrap_width, row_limit);
    boundaries_made += layout->wrap_boundaries.size();
    lines.push_back(WrappedLine{std::move(line_text), std::move(decoration_runs), std::move(layout)});

    // The newline belongs to the run that holds it.
    if (head < runs.size()) consume(1);
    if (newline == std::string_view::npos) break;
    line_start = newline + 1;
  }
  return lines;
}

}  // namespace duve
