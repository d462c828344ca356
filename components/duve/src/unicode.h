#pragma once
// Unicode character classes and case mapping for keystroke and key-context
// text, from the C library's UTF-8 character tables.

#include <string>
#include <string_view>

namespace duve::unicode {

// Alphabetic or numeric (letters and digits of every script).
bool is_alphanumeric(char32_t c);

// The text with every character mapped to upper case; invalid UTF-8 becomes
// U+FFFD.
std::string to_upper(std::string_view text);

}  // namespace duve::unicode
