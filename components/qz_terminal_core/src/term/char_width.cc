#include "char_width.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace qz_terminal_core::term {
namespace {

struct WidthRange {
  uint32_t first;
  uint32_t last;
};

#include "qz_terminal_core_width_table.inc"

bool in_ranges(std::span<const WidthRange> ranges, uint32_t c) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](uint32_t value, const WidthRange& r) { return value < r.first; });
  return it != ranges.begin() && c <= std::prev(it)->last;
}

int lookup(uint32_t c) {
  if (in_ranges(kZeroWidthRanges, c)) return 0;
  if (in_ranges(kWideRanges, c)) return 2;
  return 1;
}

// The Basic Multilingual Plane is looked up in a flat table (two bits per
// character), built once: CJK text then costs no search per character.
const std::array<uint8_t, 0x10000 / 4>& bmp_table() {
  static const auto table = [] {
    std::array<uint8_t, 0x10000 / 4> t{};
    for (uint32_t c = 0; c < 0x10000; ++c) {
      t[c / 4] |= static_cast<uint8_t>(lookup(c) << ((c % 4) * 2));
    }
    return t;
  }();
  return table;
}

}  // namespace

int char_width(char32_t c) {
  if (c < 0x7F) return 1;
  if (c < 0xA0) return 1;
  if (c < 0x10000) return (bmp_table()[c / 4] >> ((c % 4) * 2)) & 3;
  return lookup(c);
}

}  // namespace qz_terminal_core::term
