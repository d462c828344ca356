#include "util/json.h"

namespace util::json {

Result<Json> parse(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return fail("invalid JSON: {}", e.what());
  }
}

std::string to_pretty(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

std::string to_compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Result<Json> read_file(const std::filesystem::path& path) {
  std::string text = QZ_TRY(fs::read_to_string(path));
  return with_context(parse(text), fmt::format("failed to parse {}", path.string()));
}

Result<void> write_file_atomic(const std::filesystem::path& path, const Json& value, fs::WriteOptions options) {
  return fs::write_atomic(path, to_pretty(value), options);
}

}  // namespace util::json
