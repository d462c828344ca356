#pragma once
// A cache of a terminal's latest output lines as text, for readers that do
// not render it (the right panel's script terminals, snapshots).
//
// Lines carry sequence numbers that survive scrolling: replacing the cache
// keeps the entries that overlap with the new lines, so a consumer can tell
// old lines from new ones. Guarded by its own lock, never held together with
// the emulator lock.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/arc_cow.h"

namespace qz_terminal_core {

struct RecentLine {
  util::ArcCow text;
  uint64_t seq = 0;
};

struct RecentLinesSnapshot {
  std::shared_ptr<const std::vector<RecentLine>> lines;
  uint64_t stamp = 0;
  uint64_t fingerprint = 0;
  uint64_t grid_lines = 0;
};

class RecentTerminalLines {
 public:
  static constexpr size_t kCapacity = 256;

  // The cache becomes exactly `lines` (oldest first, at most the newest 256).
  void replace_lines(uint64_t stamp, uint64_t grid_lines, std::vector<std::string> lines);

  std::optional<uint64_t> stamp() const { return stamp_; }
  uint64_t fingerprint() const { return fingerprint_; }
  uint64_t grid_lines() const { return grid_lines_; }
  const std::deque<RecentLine>& lines() const { return lines_; }
  // The last min(n, count) entries, sharing their texts.
  RecentLinesSnapshot snapshot(size_t n) const;

 private:
  std::optional<uint64_t> stamp_;
  std::deque<RecentLine> lines_;
  uint64_t grid_lines_ = 0;
  uint64_t fingerprint_ = 0;
  uint64_t next_seq_ = 1;
};

}  // namespace qz_terminal_core
