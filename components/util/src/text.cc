#include "util/text.h"

#include "util/utf8.h"

namespace util {
namespace {

size_t count_chars(std::string_view text, size_t stop_after) {
  size_t n = 0;
  while (!text.empty() && n <= stop_after) {
    text.remove_prefix(utf8::decode(text).length);
    ++n;
  }
  return n;
}

}  // namespace

std::string truncate_first_line(std::string_view text, size_t max) {
  auto newline = text.find('\n');
  std::string_view line = text.substr(0, newline);
  if (line.ends_with('\r')) line.remove_suffix(1);
  line = utf8::trim_whitespace(line);
  bool second_line = newline != std::string_view::npos && newline + 1 < text.size();
  if (count_chars(line, max) > max) return std::string(line.substr(0, utf8::prefix_bytes(line, max))) + "...";
  if (second_line) return std::string(line) + "...";
  return std::string(line);
}

std::string truncate_and_trailoff(std::string_view text, size_t max) {
  if (text.size() <= max || count_chars(text, max) <= max) return std::string(text);
  return std::string(text.substr(0, utf8::prefix_bytes(text, max))) + "\u2026";
}

namespace text {

bool contains_ascii_case_insensitive(std::string_view haystack, std::string_view needle) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (needle.empty()) return true;
  if (needle.size() > haystack.size()) return false;
  for (size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
    size_t i = 0;
    while (i < needle.size() && lower(haystack[at + i]) == lower(needle[i])) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

}  // namespace text
}  // namespace util
