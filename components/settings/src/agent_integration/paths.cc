// Places under ~/.quorvex and the texts that write them into scripts.
#include "agent_integration/builders.h"
#include "settings/runtime_paths.h"
#include "settings/shell_hooks.h"
#include "util/json.h"
#include "util/utf8.h"

namespace qz_settings::shell_hooks {
namespace {

std::optional<fs::path> under_data_dir(std::string_view name) {
  auto dir = data_dir();
  if (!dir) return std::nullopt;
  return *dir / name;
}

}  // namespace

std::optional<fs::path> data_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / kDataDirName;
}
std::optional<fs::path> hooks_dir() { return under_data_dir("hooks"); }
std::optional<fs::path> bin_dir() { return under_data_dir("bin"); }
std::optional<fs::path> zsh_dir() { return under_data_dir("zsh"); }
std::optional<fs::path> bash_dir() { return under_data_dir("bash"); }
std::optional<fs::path> hook_port_discovery_path() { return under_data_dir("hook-port"); }
std::optional<fs::path> hook_token_discovery_path() { return under_data_dir("hook-token"); }
std::optional<fs::path> local_api_socket_path() { return under_data_dir("local-api.sock"); }
std::optional<fs::path> local_api_discovery_path() { return under_data_dir("local-api.json"); }

std::string path_text(const fs::path& path) { return util::utf8::to_valid(path.native()); }

std::string string_escaped_for_shell_double_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return out;
}

std::string shell_dq(const fs::path& path) {
  return "\"" + string_escaped_for_shell_double_quotes(path_text(path)) + "\"";
}

std::string string_escaped_for_js_literal(std::string_view text) {
  // Invalid UTF-8 is replaced first, so the dump cannot fail.
  std::string out = util::json::to_compact(util::Json(util::utf8::to_valid(text)));
  // U+2028 and U+2029 end lines in older JavaScript parsers.
  out = [&] {
    std::string fixed;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out.compare(i, 3, "\xE2\x80\xA8") == 0) {
        fixed += "\\u2028";
        i += 2;
      } else if (out.compare(i, 3, "\xE2\x80\xA9") == 0) {
        fixed += "\\u2029";
        i += 2;
      } else {
        fixed += out[i];
      }
    }
    return fixed;
  }();
  return out.empty() ? std::string("\"\"") : out;
}

}  // namespace qz_settings::shell_hooks
