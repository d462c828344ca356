// What worktrees a repository has, and what its default branch is.

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <system_error>

#include "git/process.h"
#include "git/repo.h"
#include "git/worktree_ops.h"
#include "config_util.h"
#include "git2_util.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

constexpr auto kOriginHeadRecheck = std::chrono::seconds(300);

std::mutex& origin_head_mutex() {
  static std::mutex m;
  return m;
}
std::map<fs::path, std::chrono::steady_clock::time_point>& origin_head_confirmed_at() {
  static std::map<fs::path, std::chrono::steady_clock::time_point> map;
  return map;
}

void mark_origin_head_confirmed(const fs::path& repo_path) {
  std::lock_guard lock(origin_head_mutex());
  origin_head_confirmed_at()[repo_path.lexically_normal()] = std::chrono::steady_clock::now();
}

std::string lower_trimmed(std::string_view text) {
  std::string out(util::utf8::trim_whitespace(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// Under (or equal to) `dir`, comparing components.
bool lies_under(const fs::path& path, const fs::path& dir) {
  auto p = path.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
    if (d->empty()) continue;  // trailing separator
    if (p == path.end() || *p != *d) return false;
  }
  return true;
}

bool is_external(const fs::path& worktree, const fs::path& managed, const fs::path& main) {
  std::error_code e1, e2, e3;
  fs::path cw = fs::canonical(worktree, e1), cm = fs::canonical(managed, e2), cmain = fs::canonical(main, e3);
  if (e1 || e2 || e3) {
    cw = worktree;
    cm = managed;
    cmain = main;
  }
  if (lies_under(cw, cm)) return false;
  return cw != cmain;
}

}  // namespace

std::optional<WallTime> worktree_last_modified(git_repository* repo) {
  std::optional<int64_t> reflog_time;
  git_reflog* reflog = nullptr;
  if (git_reflog_read(&reflog, repo, "HEAD") == 0) {
    Git2Ptr<git_reflog> owned(reflog);
    size_t n = git_reflog_entrycount(reflog);
    for (size_t i = 0; i < n; ++i) {  // index 0 is the newest entry
      const git_reflog_entry* e = git_reflog_entry_byindex(reflog, i);
      const char* msg = git_reflog_entry_message(e);
      std::string text = msg && util::utf8::is_valid(msg) ? lower_trimmed(msg) : "";
      if (text.starts_with("clone:") || text.starts_with("checkout:")) continue;
      const git_signature* who = git_reflog_entry_committer(e);
      if (who && who->when.time > 0) {
        reflog_time = who->when.time;
        break;
      }
    }
  }
  std::optional<int64_t> commit_time;
  if (auto commit = head_commit(repo)) {
    int64_t t = git_commit_time(commit.get());
    if (t > 0) commit_time = t;
  }
  std::optional<int64_t> best = reflog_time;
  if (commit_time && (!best || *commit_time > *best)) best = commit_time;
  if (!best) return std::nullopt;
  return WallTime(std::chrono::seconds(*best));
}

util::Result<std::vector<WorktreeInfo>> list_worktrees_for_repo(const fs::path& repo_path,
                                                                const std::optional<fs::path>& managed_dir) {
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  GitRepo main_handle(repo.release());
  git_repository* raw = main_handle.raw();

  std::vector<WorktreeInfo> out;
  WorktreeInfo main;
  main.name = "main";
  main.branch = resolve_branch_name(main_handle).value_or("HEAD");
  main.path = main_handle.work_dir().value_or(main_handle.git_dir());
  main.last_modified = worktree_last_modified(raw);
  main.is_main = true;
  out.push_back(main);

  StrArrayGuard names;
  int rc = git_worktree_list(&names.array, raw);
  if (rc < 0) return util::fail(lib_error(rc, "failed to list worktrees"));
  for (size_t i = 0; i < names.array.count; ++i) {
    const char* name = names.array.strings[i];
    if (!util::utf8::is_valid(name)) continue;
    git_worktree* wt = nullptr;
    if (git_worktree_lookup(&wt, raw, name) < 0) continue;
    Git2Ptr<git_worktree> owned(wt);
    fs::path path = lib_path(git_worktree_path(wt));
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;

    WorktreeInfo info;
    info.name = name;
    info.path = path;
    git_repository* opened = nullptr;
    if (git_repository_open(&opened, path.c_str()) == 0) {
      GitRepo linked(opened);
      info.branch = resolve_branch_name(linked).value_or(name);
      info.last_modified = worktree_last_modified(opened);
    } else {
      info.branch = name;
    }
    info.is_external = managed_dir ? is_external(path, *managed_dir, main.path) : false;
    out.push_back(std::move(info));
  }
  return out;
}

bool worktree_info_is_git_backed(const WorktreeInfo& info) {
  if (info.branch == "Git unavailable") return false;
  if (info.is_main && info.name == "main" && info.branch == info.path.string()) return false;
  return true;
}

std::optional<std::string> origin_default_branch_name(git_repository* repo) {
  auto head = find_reference(repo, "refs/remotes/origin/HEAD");
  if (!head) return std::nullopt;
  git_reference* resolved = nullptr;
  if (git_reference_resolve(&resolved, head.get()) < 0) return std::nullopt;
  Git2Ptr<git_reference> owned(resolved);
  std::string_view name = git_reference_name(resolved);
  constexpr std::string_view prefix = "refs/remotes/origin/";
  if (!util::utf8::is_valid(name) || !name.starts_with(prefix)) return std::nullopt;
  return std::string(name.substr(prefix.size()));
}

std::optional<std::string> detect_default_branch(const fs::path& repo_path) {
  auto repo = open_repo_plain(repo_path);
  if (!repo) return std::nullopt;
  if (auto name = origin_default_branch_name(repo->get())) return name;
  if (local_branch_exists(repo->get(), "main")) return "main";
  if (local_branch_exists(repo->get(), "master")) return "master";
  return std::nullopt;
}

void ensure_origin_head(const fs::path& repo_path) {
  {
    std::lock_guard lock(origin_head_mutex());
    auto& map = origin_head_confirmed_at();
    auto it = map.find(repo_path.lexically_normal());
    auto now = std::chrono::steady_clock::now();
    if (it != map.end() && (it->second > now || now - it->second < kOriginHeadRecheck)) return;
  }
  auto repo = open_repo_plain(repo_path);
  if (!repo) return;
  if (auto head = find_reference(repo->get(), "refs/remotes/origin/HEAD");
      head && git_reference_type(head.get()) == GIT_REFERENCE_SYMBOLIC) {
    mark_origin_head_confirmed(repo_path);
    return;
  }
  if (!remote_configured(repo->get(), "origin")) return;
  repo->reset();

  auto out = run_noninteractive_command_with_timeout("git", {"remote", "set-head", "origin", "--auto"}, repo_path,
                                                     300, "git remote set-head origin --auto");
  if (!out) {
    fmt::print(stderr, "[git] set-head origin --auto failed for {}: {}\n", repo_path.string(), out.error().to_string());
  } else if (!out->status.success()) {
    fmt::print(stderr, "[git] set-head origin --auto failed for {}: {}\n", repo_path.string(),
               decode_trimmed(out->stderr_text));
  } else {
    mark_origin_head_confirmed(repo_path);
  }
}

bool any_remote_exists(const fs::path& repo_path) {
  auto repo = open_repo_plain(repo_path);
  if (!repo) return false;
  auto names = configured_remote_names(repo->get());
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return util::utf8::is_valid(n); });
}

}  // namespace qz_git
