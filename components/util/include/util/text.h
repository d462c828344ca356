#pragma once
// Text helpers for one-line labels. Lengths are counted in characters
// (Unicode scalar values), not bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// The first line, trimmed, cut to `max` characters. "..." marks that
// something was left out: characters of the line or further lines.
std::string truncate_first_line(std::string_view text, size_t max);

// The text cut to `max` characters followed by "…" when it is longer.
std::string truncate_and_trailoff(std::string_view text, size_t max);

namespace text {

// Substring test folding only ASCII letters; an empty needle always matches.
bool contains_ascii_case_insensitive(std::string_view haystack, std::string_view needle);

}  // namespace text
}  // namespace util
