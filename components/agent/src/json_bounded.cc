#include "json_bounded.h"

#include <set>
#include <string>
#include <vector>

namespace qz_agent {

bool json_nesting_exceeds(std::string_view text, size_t max_depth) {
  size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

util::Result<util::Json> parse_json_bounded(std::string_view text, JsonParseOptions options) {
  if (json_nesting_exceeds(text, options.max_depth)) {
    return util::fail("JSON nested deeper than {} levels", options.max_depth);
  }
  std::vector<std::set<std::string, std::less<>>> keys;
  std::optional<std::string> duplicate;
  util::Json::parser_callback_t callback = [&](int, util::Json::parse_event_t event, util::Json& parsed) {
    if (!options.reject_duplicate_keys || duplicate) return true;
    switch (event) {
      case util::Json::parse_event_t::object_start: keys.emplace_back(); break;
      case util::Json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case util::Json::parse_event_t::key:
        if (!keys.empty() && parsed.is_string() && !keys.back().insert(parsed.get<std::string>()).second) {
          duplicate = parsed.get<std::string>();
        }
        break;
      default: break;
    }
    return true;
  };
  try {
    util::Json value = util::Json::parse(text.begin(), text.end(), callback);
    if (duplicate) return util::fail("duplicate field `{}`", *duplicate);
    return value;
  } catch (const util::Json::exception& e) {
    return util::fail("invalid JSON: {}", e.what());
  }
}

}  // namespace qz_agent
