// The application's entries in a worktree's git exclude file.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <set>

#include <fmt/format.h>

#include "settings/repo_config.h"
#include "support/text.h"
#include "util/fs.h"

namespace qz_settings::git_excludes {
namespace fs = std::filesystem;
namespace {

void report(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

std::string cause(const util::Error& error) {
  return error.os_error() ? std::strerror(*error.os_error()) : std::string(error.root_cause());
}

// The exclude file git reads for this worktree, when it can be found.
std::optional<fs::path> exclude_file(const fs::path& worktree) {
  fs::path dot_git = worktree / ".git";
  struct stat st;
  if (::stat(dot_git.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return dot_git / "info" / "exclude";
  auto text = util::fs::read_to_string(dot_git);
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.starts_with("gitdir:")) continue;
    fs::path git_dir(std::string(trim(line.substr(7))));
    if (git_dir.is_relative()) git_dir = worktree / git_dir;
    while (!git_dir.has_filename() && git_dir.has_relative_path()) git_dir = git_dir.parent_path();
    // A linked worktree's directory lives in <shared git dir>/worktrees/<name>.
    fs::path parent = git_dir.parent_path();
    if (parent.filename() == "worktrees") return parent.parent_path() / "info" / "exclude";
    return git_dir / "info" / "exclude";
  }
  return std::nullopt;
}

}  // namespace

void ensure_worktree_git_excludes(const fs::path& worktree, const std::vector<std::string>& entries) {
  auto file = exclude_file(worktree);
  if (!file || entries.empty()) return;
  std::string text;
  if (auto existing = util::fs::read_to_string(*file)) {
    text = std::move(*existing);
  } else if (existing.error().os_error() != ENOENT) {
    report(fmt::format("[settings] failed reading {}: {}", file->string(), cause(existing.error())));
    return;
  }
  std::set<std::string, std::less<>> present;
  for (std::string_view rest = text; !rest.empty();) {
    size_t end = rest.find('\n');
    present.emplace(trim(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::vector<std::string> added;
  for (const auto& entry : entries) {
    std::string_view trimmed = trim(entry);
    if (trimmed.empty() || present.contains(trimmed)) continue;
    present.emplace(trimmed);
    added.emplace_back(trimmed);
  }
  if (added.empty()) return;
  if (!text.empty() && text.back() != '\n') text += '\n';
  for (const auto& entry : added) text += entry + "\n";
  if (auto created = util::fs::create_dirs(file->parent_path()); !created) {
    report(fmt::format("[settings] failed creating {}: {}", file->parent_path().string(), cause(created.error())));
    return;
  }
  if (auto written = util::fs::write_atomic(*file, text); !written) {
    report(fmt::format("[settings] failed writing {}: {}", file->string(), cause(written.error())));
  }
}

}  // namespace qz_settings::git_excludes
