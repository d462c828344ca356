#pragma once
// The hook payload's embedded agent payload, which travels Base64-encoded.

#include <optional>
#include <string>
#include <string_view>

namespace qz_agent {

// Strict Base64 (white space around it ignored) that must decode to UTF-8.
std::optional<std::string> decode_source_payload(std::string_view text);

}  // namespace qz_agent
