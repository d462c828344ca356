#pragma once
// Small text helpers shared by the settings sources.

#include <string>
#include <string_view>

#include "util/utf8.h"

namespace qz_settings {

// Unicode white space removed at both ends.
inline std::string_view trim(std::string_view text) { return util::utf8::trim_whitespace(text); }
inline bool is_blank(std::string_view text) { return trim(text).empty(); }

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lowercase(std::string_view text);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Every occurrence of `from` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// `name` as one path component that stays where it is joined: "%", "/" and
// NUL are escaped, and "", "." and ".." are escaped as a whole.
std::string safe_path_component(std::string_view name);

}  // namespace qz_settings
