#include "util/provider_ids.h"

#include <algorithm>
#include <cctype>

#include "util/utf8.h"

namespace util::provider_ids {

bool is_valid_hermes_durable_session_id(std::string_view id) {
  id = utf8::trim_whitespace(id);
  if (id.empty()) return false;
  auto first = id.find('_');
  if (first == std::string_view::npos) return false;
  auto second = id.find('_', first + 1);
  if (second == std::string_view::npos) return false;
  if (id.find('_', second + 1) != std::string_view::npos) return false;
  std::string_view date = id.substr(0, first);
  std::string_view time = id.substr(first + 1, second - first - 1);
  std::string_view suffix = id.substr(second + 1);
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  auto hex = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  };
  return date.size() == 8 && digits(date) && time.size() == 6 && digits(time) &&
         (suffix.size() == 6 || suffix.size() == 8) && hex(suffix);
}

}  // namespace util::provider_ids
