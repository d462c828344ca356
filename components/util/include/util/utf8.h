#pragma once
// Small UTF-8 helpers for text measured in characters (Unicode scalar
// values) rather than bytes. Invalid sequences decode as U+FFFD one byte at a
// time, so walking never stalls.

#include <cstddef>
#include <string>
#include <string_view>

namespace util::utf8 {

struct Decoded {
  char32_t scalar;
  size_t length;  // bytes consumed, at least 1
};

// Decodes the character at the start of `text` (which must not be empty).
Decoded decode(std::string_view text);
void append(std::string& out, char32_t scalar);
bool is_valid(std::string_view text);
// Invalid sequences replaced by U+FFFD.
std::string to_valid(std::string_view text);

// Unicode White_Space.
bool is_whitespace(char32_t c);
std::string_view trim_whitespace(std::string_view text);

// Byte length of the first `count` characters (all of it when shorter).
size_t prefix_bytes(std::string_view text, size_t count);

}  // namespace util::utf8
