#pragma once
// Texts written in log and trace lines the way a developer reads values:
// strings in double quotes with escapes, optionals as None or Some(...).

#include <optional>
#include <string>
#include <string_view>

namespace qz_agent {

// "text" with a backslash before quotes and backslashes, and control
// characters escaped (\n, \t, \r, \u{1b}).
std::string debug_quoted(std::string_view text);
// None, or Some("text").
std::string debug_optional(const std::optional<std::string>& text);
// None, or Some(Name) for an enumeration already named.
std::string debug_optional_name(std::optional<std::string_view> name);

}  // namespace qz_agent
