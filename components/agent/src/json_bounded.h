#pragma once
// JSON parsing for text that comes from outside the process (hook requests,
// agent payloads, notifications.json).
//
// Nesting deeper than the limit is refused before the parser sees the text,
// so a hostile document cannot exhaust the stack when it is parsed, copied,
// printed or destroyed. Duplicate object keys can be refused as well, which
// the stored formats require.

#include <cstddef>
#include <string_view>

#include "util/error.h"
#include "util/json.h"

namespace qz_agent {

inline constexpr size_t kMaxJsonDepth = 64;

struct JsonParseOptions {
  size_t max_depth = kMaxJsonDepth;
  // "duplicate field `name`" for an object that repeats a key.
  bool reject_duplicate_keys = false;
};

// One JSON value, surrounded only by JSON white space.
util::Result<util::Json> parse_json_bounded(std::string_view text, JsonParseOptions options = {});

// Whether arrays and objects nest deeper than `max_depth` anywhere in the
// text (brackets inside strings do not count).
bool json_nesting_exceeds(std::string_view text, size_t max_depth);

}  // namespace qz_agent
