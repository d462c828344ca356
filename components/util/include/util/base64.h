#pragma once
// Standard Base64 (A-Z, a-z, 0-9, "+", "/") with "=" padding.

#include <optional>
#include <string>
#include <string_view>

namespace util {

std::string base64_encode(std::string_view bytes);

enum class Base64Padding {
  // Padding to a multiple of four is required and the unused low bits of the
  // last character must be zero.
  Required,
  // Trailing "=" may be left out (terminal clipboard requests do).
  Optional,
};

// Nothing for malformed input; no white space or line breaks are allowed.
std::optional<std::string> base64_decode(std::string_view text, Base64Padding padding = Base64Padding::Required);

}  // namespace util
