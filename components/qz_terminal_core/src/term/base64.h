#pragma once
// Base64 as OSC 52 carries clipboard text.

#include <optional>
#include <string>
#include <string_view>

namespace qz_terminal_core::term {

std::string base64_encode(std::string_view bytes);
// Nothing for malformed input; padding is optional, white space not allowed.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace qz_terminal_core::term
