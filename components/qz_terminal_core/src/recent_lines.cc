#include "qz_terminal_core/recent_lines.h"

#include <algorithm>
#include <bit>

namespace qz_terminal_core {

void SipHasher13::compress(uint64_t m) {
  v3_ ^= m;
  // One compression round.
  v0_ += v1_;
  v1_ = std::rotl(v1_, 13);
  v1_ ^= v0_;
  v0_ = std::rotl(v0_, 32);
  v2_ += v3_;
  v3_ = std::rotl(v3_, 16);
  v3_ ^= v2_;
  v0_ += v3_;
  v3_ = std::rotl(v3_, 21);
  v3_ ^= v0_;
  v2_ += v1_;
  v1_ = std::rotl(v1_, 17);
  v1_ ^= v2_;
  v2_ = std::rotl(v2_, 32);
  v0_ ^= m;
}

void SipHasher13::write(std::string_view bytes) {
  for (unsigned char b : bytes) {
    tail_ |= uint64_t{b} << (8 * ntail_);
    ++length_;
    if (++ntail_ == 8) {
      compress(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
  }
}

void SipHasher13::write_u64(uint64_t value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  write(std::string_view(bytes, 8));
}

uint64_t SipHasher13::finish() const {
  SipHasher13 s = *this;
  uint64_t b = (s.length_ & 0xFF) << 56 | s.tail_;
  s.compress(b);
  s.v2_ ^= 0xFF;
  for (int i = 0; i < 3; ++i) {
    s.v0_ += s.v1_;
    s.v1_ = std::rotl(s.v1_, 13);
    s.v1_ ^= s.v0_;
    s.v0_ = std::rotl(s.v0_, 32);
    s.v2_ += s.v3_;
    s.v3_ = std::rotl(s.v3_, 16);
    s.v3_ ^= s.v2_;
    s.v0_ += s.v3_;
    s.v3_ = std::rotl(s.v3_, 21);
    s.v3_ ^= s.v0_;
    s.v2_ += s.v1_;
    s.v1_ = std::rotl(s.v1_, 17);
    s.v1_ ^= s.v2_;
    s.v2_ = std::rotl(s.v2_, 32);
  }
  return s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
}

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
  SipHasher13 h;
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
