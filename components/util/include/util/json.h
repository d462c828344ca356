#pragma once
// The project's JSON document type and its text forms.
//
// `util::Json` keeps keys in insertion order, so files written from structs
// list their fields in declaration order. Parsing never throws: malformed
// text is an error value with the parser's position.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/error.h"
#include "util/fs.h"

namespace util {

using Json = nlohmann::ordered_json;

namespace json {

Result<Json> parse(std::string_view text);
// Two-space indentation; invalid UTF-8 in strings becomes U+FFFD.
std::string to_pretty(const Json& value);
// One line, no spaces.
std::string to_compact(const Json& value);

Result<Json> read_file(const std::filesystem::path& path);
Result<void> write_file_atomic(const std::filesystem::path& path, const Json& value, fs::WriteOptions options = {});

}  // namespace json
}  // namespace util
