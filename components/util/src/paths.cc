#include "util/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <mutex>

#include "util/json.h"

#include "util/fatal.h"
#include "util/env.h"
#include "util/utf8.h"

namespace util::paths {
namespace fs = std::filesystem;
namespace {

Result<fs::path> compute_home_dir() {
  if (auto home = env::get("HOME"); home && !home->empty()) return fs::path(*home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return fs::path(found->pw_dir);
  }
  return fail("failed to determine home directory");
}

const Result<fs::path>& cached_home() {
  static const Result<fs::path> home = compute_home_dir();
  return home;
}

fs::path canonical_or_same(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  return ec ? path : resolved;
}

// Text of the part of `path` below `base` when `base` is a prefix of whole
// components ("" for the base itself).
std::optional<std::string> relative_below(const fs::path& path, const fs::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty()) continue;  // a trailing slash of the base
    if (p == path.end() || *p != *b) return std::nullopt;
  }
  std::string rest;
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (!rest.empty()) rest += '/';
    rest += p->string();
  }
  return rest;
}

std::string dashed(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == ':') c = '-';
  }
  return out;
}

std::string_view strip_slashes(std::string_view text) {
  while (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.remove_suffix(1);
  return text;
}

std::string path_text(const fs::path& path) { return utf8::to_valid(path.native()); }

}  // namespace

Result<fs::path> try_home_dir() { return cached_home(); }

const fs::path& home_dir() {
  const auto& home = cached_home();
  if (!home) fatal(home.error().message());
  return *home;
}

fs::path expand_tilde_path(const fs::path& path) {
  const std::string& text = path.native();
  if (text.empty() || !utf8::is_valid(text)) return path;
  if (text == "~") return home_dir();
  if (text.starts_with("~/")) return home_dir() / text.substr(2);
  return path;
}

fs::path pi_coding_agent_dir() {
  if (auto dir = env::get("PI_CODING_AGENT_DIR")) return expand_tilde_path(*dir);
  return home_dir() / ".pi" / "agent";
}

fs::path omp_coding_agent_dir() {
  if (auto dir = env::get("PI_CODING_AGENT_DIR")) return expand_tilde_path(*dir);
  fs::path base = home_dir() / ".omp";
  if (auto config = env::get("PI_CONFIG_DIR")) base = expand_tilde_path(*config);
  if (base.empty() || !base.native().starts_with('/')) base = home_dir() / base;
  return base / "agent";
}

fs::path pi_sessions_dir() { return pi_coding_agent_dir() / "sessions"; }
fs::path omp_sessions_dir() { return omp_coding_agent_dir() / "sessions"; }

std::string pi_cwd_session_component(const fs::path& cwd) {
  return "--" + dashed(strip_slashes(path_text(cwd))) + "--";
}

std::string omp_cwd_session_component(const fs::path& cwd) {
  fs::path resolved = canonical_or_same(cwd);
  if (auto rest = relative_below(resolved, canonical_or_same(home_dir()))) {
    return "-" + dashed(utf8::to_valid(*rest));
  }
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (!ec) {
    if (auto rest = relative_below(resolved, canonical_or_same(temp))) {
      return rest->empty() ? "-tmp" : "-tmp-" + dashed(utf8::to_valid(*rest));
    }
  }
  return "--" + dashed(strip_slashes(path_text(resolved))) + "--";
}

fs::path pi_default_session_dir(const fs::path& cwd) { return pi_sessions_dir() / pi_cwd_session_component(cwd); }
fs::path omp_default_session_dir(const fs::path& cwd) { return omp_sessions_dir() / omp_cwd_session_component(cwd); }

fs::path pi_session_storage_dir(const fs::path& cwd) {
  auto doc = json::read_file(pi_coding_agent_dir() / "settings.json");
  if (!doc || !doc->is_object()) return pi_default_session_dir(cwd);
  auto it = doc->find("sessionDir");
  if (it == doc->end() || !it->is_string()) return pi_default_session_dir(cwd);
  std::string_view value = utf8::trim_whitespace(it->get_ref<const std::string&>());
  if (value.empty()) return pi_default_session_dir(cwd);
  fs::path dir = expand_tilde_path(std::string(value));
  if (dir.native().starts_with('/')) return dir;
  return cwd / dir;
}

fs::path omp_session_storage_dir(const fs::path& cwd) { return omp_default_session_dir(cwd); }

}  // namespace util::paths
