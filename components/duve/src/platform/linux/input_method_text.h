#pragma once
// Offsets into composed text, between the units input methods report (the
// characters of a UTF-8 string) and the UTF-16 code units text views count.
//
// Invalid UTF-8 counts one character, and one UTF-16 unit (the U+FFFD it
// stands for), per byte that does not start a well-formed sequence. Plain
// functions; any thread.

#include <cstddef>
#include <string_view>

namespace duve::linux_platform {

// Characters (code points) in `utf8`.
size_t utf8_char_count(std::string_view utf8);

// UTF-16 code units of the first `chars` characters of `utf8`; all of them
// when `chars` is past the end.
size_t utf16_offset_of_char(std::string_view utf8, size_t chars);

inline size_t utf16_length(std::string_view utf8) { return utf16_offset_of_char(utf8, static_cast<size_t>(-1)); }

}  // namespace duve::linux_platform
