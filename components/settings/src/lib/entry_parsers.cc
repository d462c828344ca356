#include "settings/entry_parsers.h"

#include "settings/tool_status.h"
#include "support/text.h"
#include "util/utf8.h"

namespace qz_settings {
namespace {

// The next piece of `rest` up to `separator`; the last piece ends the text.
std::optional<std::string_view> next_piece(std::optional<std::string_view>& rest, char separator) {
  if (!rest) return std::nullopt;
  size_t at = rest->find(separator);
  std::string_view piece = rest->substr(0, at);
  if (at == std::string_view::npos) {
    rest.reset();
  } else {
    rest->remove_prefix(at + 1);
  }
  return piece;
}

}  // namespace

std::optional<std::string> ModelListEntries::next() {
  while (auto line = next_piece(rest_, '\n')) {
    std::string_view text = trim(*line);
    if (text.empty()) continue;
    size_t end = 0;
    while (end < text.size()) {
      auto d = util::utf8::decode(text.substr(end));
      if (util::utf8::is_whitespace(d.scalar)) break;
      end += d.length;
    }
    return std::string(text.substr(0, end));
  }
  return std::nullopt;
}

std::vector<std::string> ModelListEntries::collect() {
  std::vector<std::string> out;
  while (auto entry = next()) out.push_back(std::move(*entry));
  return out;
}

std::optional<std::pair<std::string, std::string>> LoginEnvironmentEntries::next() {
  while (auto piece = next_piece(rest_, '\0')) {
    size_t eq = piece->find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = piece->substr(0, eq);
    if (!should_import_login_shell_env_var(name) || name == "_" || name == "SHLVL") continue;
    return std::pair{std::string(name), std::string(piece->substr(eq + 1))};
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> LoginEnvironmentEntries::collect() {
  std::vector<std::pair<std::string, std::string>> out;
  while (auto entry = next()) out.push_back(std::move(*entry));
  return out;
}

}  // namespace qz_settings
