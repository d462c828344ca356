#include "platform/linux/input_method_text.h"

#include <cstdint>

namespace duve::linux_platform {
namespace {

// Length of the well-formed sequence at `at`, or 0 when the byte there
// starts none.
size_t sequence_length(std::string_view s, size_t at) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(at + 1) || !continuation(at + 2)) return 0;
    uint8_t second = byte(at + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
    if (lead == 0xED && second > 0x9F) return 0;   // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(at + 1) || !continuation(at + 2) || !continuation(at + 3)) return 0;
    uint8_t second = byte(at + 1);
    if (lead == 0xF0 && second < 0x90) return 0;   // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;   // past U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

size_t utf8_char_count(std::string_view utf8) {
  size_t count = 0;
  for (size_t at = 0; at < utf8.size(); ++count) {
    size_t length = sequence_length(utf8, at);
    at += length ? length : 1;
  }
  return count;
}

size_t utf16_offset_of_char(std::string_view utf8, size_t chars) {
  size_t units = 0;
  for (size_t at = 0, seen = 0; at < utf8.size() && seen < chars; ++seen) {
    size_t length = sequence_length(utf8, at);
    // Characters past the Basic Multilingual Plane take a surrogate pair.
    units += length == 4 ? 2 : 1;
    at += length ? length : 1;
  }
  return units;
}

}  // namespace duve::linux_platform
