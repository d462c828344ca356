#pragma once
// Regular-expression search over the whole grid, in resumable steps.
//
// A search of a 100,000-line history must not hold the emulator lock for the
// whole scan (the reader thread would stall and the program with it), so it
// runs in steps: each `step` scans a bounded number of rows under one lock
// hold, and the owner releases the lock in between. Positions are kept
// relative to the output, so they stay right while new output scrolls; a
// resize or screen switch in between restarts the scan. Matches are capped.
//
//   GridSearch search(regex, {.max_matches = 10000});
//   while (true) {
//     std::lock_guard lock(mutex);
//     if (search.step(term, 2000)) break;
//   }
//   std::lock_guard lock(mutex);
//   auto matches = search.matches(term);

#include <cstdint>
#include <memory>
#include <vector>

#include "qz_terminal_core/term/regex.h"
#include "qz_terminal_core/term/selection.h"
#include "qz_terminal_core/term/term.h"

namespace qz_terminal_core::term {

struct SearchOptions {
  size_t max_matches = 10000;
};

class GridSearch {
 public:
  GridSearch(Regex regex, SearchOptions options = {});

  // Scans at least one logical line and about `max_rows` rows; returns true
  // when the whole grid has been searched (or the match cap was reached).
  bool step(const Term& term, size_t max_rows);
  bool truncated() const { return truncated_; }
  // The matches in reading order, as points of the grid now; matches whose
  // lines have left the history are dropped.
  std::vector<SelectionRange> matches(const Term& term) const;

 private:
  struct StableMatch {
    int64_t start_line;
    uint32_t start_column;
    int64_t end_line;
    uint32_t end_column;
  };
  void restart(const Term& term);

  Regex regex_;
  SearchOptions options_;
  bool started_ = false;
  bool done_ = false;
  bool truncated_ = false;
  uint64_t epoch_ = 0;
  const Grid* grid_ = nullptr;
  int64_t next_line_ = 0;  // stable: history pushes + line
  // The last line at the start: output arriving meanwhile is not chased.
  int64_t end_line_ = 0;
  std::vector<StableMatch> found_;
};

}  // namespace qz_terminal_core::term
