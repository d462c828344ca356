// Arbitrary output must never break the emulator: random bytes biased
// towards control sequences, interleaved with resizes, selections and
// searches (run under the address and undefined-behaviour sanitizers).

#include <gtest/gtest.h>

#include <random>

#include "qz_terminal_core/term/search.h"
#include "term_test_util.h"

namespace qz_terminal_core::term {
namespace {

std::string random_chunk(std::mt19937& rng, size_t size) {
  static const std::string_view pieces[] = {
      "\x1b[", "\x1b]", "\x1b]8;;https://x.example/\x07", "\x1b]8;;\x07", ";", ":", "m", "H", "J", "K",
      "\x1b[?1049h", "\x1b[?1049l", "\x1b[2;5r", "\r\n", "\u4e2d", "\U0001F600", "e\u0301", "\t", "\b",
      "\x1bM", "\x1b[3L", "\x1b[2M", "\x1b[4@", "\x1b[3P", "\x1b[9X", "\x1b[99b", "\x1b#8", "\x1b(0", "\x1b(B",
      "\x1b[4h", "\x1b[4l", "\x1b[?7l", "\x1b[?7h", "\x1b[S", "\x1b[T", "\x1b[3J", "\x1b" "7", "\x1b" "8",
      "\x1b[58:2::1:2:3m", "\x1b" "c", "\x1b[?6h", "\x1b[r",
  };
  std::string out;
  while (out.size() < size) {
    switch (rng() % 4) {
      case 0:
        out += pieces[rng() % std::size(pieces)];
        break;
      case 1:
        out += std::to_string(rng() % 300);
        break;
      case 2:
        out += static_cast<char>(rng() % 256);
        break;
      default:
        out += "text ";
        break;
    }
  }
  return out;
}

TEST(TermRobustness, RandomStreamsResizesSelectionsAndSearches) {
  std::mt19937 rng(7);
  Config config;
  config.scrolling_history = 200;
  TestTerm t(30, 8, config);
  auto regex = Regex::compile("x|\u4e2d");
  ASSERT_TRUE(regex);
  for (int round = 0; round < 300; ++round) {
    t.feed(random_chunk(rng, 600));
    switch (rng() % 5) {
      case 0:
        t.term.resize({static_cast<uint16_t>(2 + rng() % 60), static_cast<uint16_t>(1 + rng() % 20)});
        break;
      case 1: {
        int32_t top = t.term.grid().topmost_line();
        int32_t span = t.term.grid().bottommost_line() - top + 1;
        Point a{top + static_cast<int32_t>(rng() % span), static_cast<uint32_t>(rng() % t.term.columns())};
        t.term.start_selection(static_cast<SelectionType>(rng() % 3), a, Side::Left);
        t.term.update_selection({top + static_cast<int32_t>(rng() % span), 0}, Side::Right);
        (void)t.term.selection_to_string();
        break;
      }
      case 2: {
        GridSearch search(*regex, {.max_matches = 50});
        while (!search.step(t.term, 16)) {
        }
        for (const auto& m : search.matches(t.term)) (void)t.term.bounds_to_string(m.start, m.end);
        break;
      }
      case 3:
        t.term.scroll_display(Scroll::delta(static_cast<int32_t>(rng() % 40) - 20));
        break;
      default:
        break;
    }
    ASSERT_LT(t.term.cursor_point().line, t.term.screen_lines());
    ASSERT_LT(t.term.cursor_point().column, t.term.columns());
    ASSERT_LE(t.term.display_offset(), t.term.grid().history_size());
  }
}

}  // namespace
}  // namespace qz_terminal_core::term
