#pragma once
// Standard Base64 (A-Z, a-z, 0-9, "+", "/") with "=" padding.

#include <optional>
#include <string>
#include <string_view>

namespace qz_agent {

std::string base64_encode(std::string_view bytes);

// Strict: padding to a multiple of four is required, the unused low bits of
// the last character must be zero, and nothing else (no line breaks) may
// appear. Any failure gives nothing.
std::optional<std::string> base64_decode(std::string_view text);

// The payload form carried by hook requests: trimmed, decoded, and valid
// UTF-8, else nothing.
std::optional<std::string> decode_source_payload(std::string_view text);

}  // namespace qz_agent
