#include "qz_terminal_core/recent_lines.h"

#include "util/sip_hasher.h"

#include <algorithm>
#include <bit>

namespace qz_terminal_core {


void RecentTerminalLines::replace_lines(uint64_t stamp, uint64_t grid_lines, std::vector<std::string> lines) {
  if (lines.size() > kCapacity) lines.erase(lines.begin(), lines.end() - kCapacity);
  // The largest h such that the last h cached lines equal the first h new ones.
  size_t overlap = 0;
  for (size_t h = std::min(lines_.size(), lines.size()); h > 0; --h) {
    bool equal = true;
    for (size_t i = 0; i < h && equal; ++i) equal = lines_[lines_.size() - h + i].text == std::string_view(lines[i]);
    if (equal) {
      overlap = h;
      break;
    }
  }
  std::deque<RecentLine> next(lines_.end() - static_cast<ptrdiff_t>(overlap), lines_.end());
  for (size_t i = overlap; i < lines.size(); ++i) {
    next.push_back({util::ArcCow(std::move(lines[i])), next_seq_});
    if (next_seq_ != UINT64_MAX) ++next_seq_;
  }
  lines_ = std::move(next);
  stamp_ = stamp;
  grid_lines_ = grid_lines;
  util::SipHasher13 h;
  size_t hashed = std::min<size_t>(lines_.size(), 8);
  h.write_u64(grid_lines);
  h.write_u64(hashed);
  for (size_t i = lines_.size() - hashed; i < lines_.size(); ++i) {
    h.write(lines_[i].text);
    h.write(std::string_view("\xff", 1));
  }
  fingerprint_ = h.finish();
}

RecentLinesSnapshot RecentTerminalLines::snapshot(size_t n) const {
  size_t count = std::min(n, lines_.size());
  auto out = std::make_shared<std::vector<RecentLine>>(lines_.end() - static_cast<ptrdiff_t>(count), lines_.end());
  return {std::move(out), stamp_.value_or(0), fingerprint_, grid_lines_};
}

}  // namespace qz_terminal_core
