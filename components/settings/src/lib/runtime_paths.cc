#include "settings/runtime_paths.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "support/text.h"
#include "util/fs.h"
#include "util/utf8.h"

namespace qz_settings {
namespace fs = std::filesystem;
namespace {

constexpr size_t kMaxFileName = NAME_MAX;

std::optional<std::string> read_marker_text(const util::Result<fs::path>& path) {
  if (!path) return std::nullopt;
  auto text = util::fs::read_to_string(*path);
  if (!text || !util::utf8::is_valid(*text)) return std::nullopt;
  std::string value = std::move(*text);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  if (is_blank(value)) return std::nullopt;
  return value;
}

util::Result<fs::path> pending_rename_file(const fs::path& worktree, std::string_view suffix) {
  auto dir = runtime_quorvex_dir();
  if (!dir) return util::fail("failed to determine home directory");
  std::string name = encode_worktree_path(worktree) + std::string(suffix);
  if (name.size() > kMaxFileName) {
    return util::fail("worktree path {} is too long for a marker file name", worktree.string());
  }
  return *dir / "pending-renames" / name;
}

}  // namespace

std::optional<fs::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<fs::path> runtime_quorvex_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".quorvex";
}

std::optional<fs::path> instances_runtime_root() {
  auto dir = runtime_quorvex_dir();
  if (!dir) return std::nullopt;
  return *dir / "instances";
}

std::optional<fs::path> hook_port_file_path() {
  auto root = instances_runtime_root();
  if (!root) return std::nullopt;
  return *root / std::to_string(::getpid()) / "hook-port";
}

std::optional<fs::path> knowledge_db_path() {
  auto dir = runtime_quorvex_dir();
  if (!dir) return std::nullopt;
  return *dir / "db" / "quorvex.db";
}

std::optional<fs::path> user_layout_recipes_dir() {
  auto dir = runtime_quorvex_dir();
  if (!dir) return std::nullopt;
  return *dir / "layout-recipes" / "user";
}

std::string encode_worktree_path(const fs::path& worktree) {
  std::string text = util::utf8::to_valid(worktree.native());
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '/': out += "%2F"; break;
      case '\\': out += "%5C"; break;
      case ':': out += "%3A"; break;
      default: out += c;
    }
  }
  return out;
}

util::Result<fs::path> worktree_layout_recipes_dir(const fs::path& worktree) {
  auto dir = runtime_quorvex_dir();
  if (!dir) return util::fail("failed to determine home directory");
  std::string name = encode_worktree_path(worktree);
  if (name.size() > kMaxFileName) {
    return util::fail("worktree path {} is too long for a layout folder name", worktree.string());
  }
  return *dir / "layout-recipes" / "worktrees" / name;
}

util::Result<fs::path> pending_rename_marker_path(const fs::path& worktree) {
  return pending_rename_file(worktree, "");
}
util::Result<fs::path> pending_rename_rule_path(const fs::path& worktree) {
  return pending_rename_file(worktree, ".rule");
}
util::Result<fs::path> pending_rename_branch_path(const fs::path& worktree) {
  return pending_rename_file(worktree, ".branch");
}

std::optional<std::string> read_pending_rename_rule(const fs::path& worktree) {
  return read_marker_text(pending_rename_rule_path(worktree));
}

std::optional<std::string> read_pending_rename_branch(const fs::path& worktree) {
  return read_marker_text(pending_rename_branch_path(worktree));
}

bool pending_setup_rename_matches_branch(const fs::path& worktree, std::string_view branch) {
  std::string_view trimmed = trim(branch);
  if (trimmed.empty()) return false;
  if (!ascii_lowercase(trimmed).starts_with("qz-")) return false;
  auto recorded = read_pending_rename_branch(worktree);
  return recorded && trim(*recorded) == trimmed;
}

fs::path expand_user_path(const fs::path& path) {
  auto it = path.begin();
  if (it == path.end() || it->native() != "~") return path;
  auto home = home_dir();
  if (!home) return path;
  fs::path out = *home;
  for (++it; it != path.end(); ++it) {
    if (it->empty() || it->native() == ".") continue;
    out /= *it;
  }
  return out;
}

bool same_path(const fs::path& a, const fs::path& b) {
  auto next = [](fs::path::const_iterator& it, const fs::path::const_iterator& end) {
    while (it != end && it->empty()) ++it;
  };
  auto ia = a.begin(), ib = b.begin();
  while (true) {
    next(ia, a.end());
    next(ib, b.end());
    if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
    if (*ia != *ib) return false;
    ++ia;
    ++ib;
  }
}

}  // namespace qz_settings
