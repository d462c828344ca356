// Updating, pulling and renaming a worktree's branch. The network steps go
// through the git program; a merge or rebase that stops half-way is aborted
// so the worktree is never left mid-operation.

#include <chrono>

#include "git/branch_name.h"
#include "git/process.h"
#include "git/repo.h"
#include "git/worktree_ops.h"
#include "git2_util.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kNetworkTimeout = 300;
constexpr uint64_t kLocalTimeout = 30;
constexpr const char* kUncommitted = "You have uncommitted changes. Commit or stash them before updating the branch.";

util::Result<CommandOutput> git(const fs::path& dir, std::vector<std::string> args, uint64_t timeout,
                                std::string_view label) {
  return run_noninteractive_command_with_timeout("git", std::move(args), dir, timeout, label);
}

// Whether tracked files have uncommitted changes (untracked files do not count).
util::Result<bool> has_uncommitted_tracked_changes(const fs::path& worktree) {
  auto out = QZ_TRY(git(worktree, {"status", "--porcelain", "-uno"}, kLocalTimeout, "git status --porcelain -uno"));
  if (!out.status.success()) return util::fail("git status --porcelain -uno failed: {}", decode_trimmed(out.stderr_text));
  return !decode_trimmed(out.stdout_text).empty();
}

// `what` is "merge" or "rebase".
void abort_if_needed(const fs::path& worktree, std::string_view what) {
  std::string head = what == "merge" ? "MERGE_HEAD" : "REBASE_HEAD";
  auto probe = git(worktree, {"rev-parse", "-q", "--verify", head}, kLocalTimeout, fmt::format("git rev-parse {}", head));
  if (!probe || !probe->status.success()) return;
  auto out = git(worktree, {std::string(what), "--abort"}, kLocalTimeout, fmt::format("git {} --abort", what));
  if (!out) {
    fmt::print(stderr, "[git] failed to run {} --abort in {}: {}\n", what, worktree.string(), out.error().to_string());
  } else if (!out->status.success()) {
    fmt::print(stderr, "[git] {} --abort failed in {}: {}\n", what, worktree.string(), decode_trimmed(out->stderr_text));
  }
}

std::string unix_seconds_text() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::to_string(s < 0 ? 0 : s);
}

struct RenameTarget {
  GitRepo repo;
  std::string current;
  std::string desired;  // trimmed
};

// Steps shared by both renames: the name, the repository and its branch.
util::Result<RenameTarget> prepare_rename(const fs::path& worktree_path, const std::string& desired) {
  std::string trimmed(util::utf8::trim_whitespace(desired));
  if (trimmed.empty()) return util::fail("branch name cannot be empty");
  ensure_libgit2();
  git_buf found = GIT_BUF_INIT;
  int rc = git_repository_discover(&found, worktree_path.c_str(), 1, nullptr);
  std::string gitdir = rc == 0 ? std::string(found.ptr, found.size) : std::string();
  git_buf_dispose(&found);
  git_repository* raw = nullptr;
  if (rc == 0) rc = git_repository_open(&raw, gitdir.c_str());
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to open repo at {}", worktree_path.string())));
  GitRepo repo(raw);
  auto current = resolve_branch_name(repo);
  if (!current) return util::fail("cannot rename branch in detached HEAD state");
  return RenameTarget{std::move(repo), *current, trimmed};
}

bool name_is_free(git_repository* repo, const std::string& name) {
  return is_valid_branch_ref_name(name) && !branch_exists_locally_or_remotely(repo, name) &&
         !local_branch_namespace_conflict(repo, name);
}

}  // namespace

util::Result<std::string> update_branch(const fs::path& worktree_path, const std::optional<std::string>& base) {
  if (QZ_TRY(has_uncommitted_tracked_changes(worktree_path))) return util::fail(kUncommitted);
  if (base) {
    QZ_TRY(refuse_option_like(*base, "base branch"));
    auto fetched = QZ_TRY(git(worktree_path, {"fetch", "--end-of-options", "origin", *base}, kNetworkTimeout,
                              "git fetch branch base"));
    if (!fetched.status.success()) {
      return util::fail("git fetch origin {} failed: {}", *base, decode_trimmed(fetched.stderr_text));
    }
    auto merged = git(worktree_path, {"merge", "--no-edit", "--end-of-options", "origin/" + *base}, kNetworkTimeout,
                      "git merge --no-edit");
    if (!merged) {
      abort_if_needed(worktree_path, "merge");
      return util::fail(std::move(merged.error()));
    }
    if (!merged->status.success()) {
      abort_if_needed(worktree_path, "merge");
      return util::fail("git merge origin/{} failed: {}", *base, decode_trimmed(merged->stderr_text));
    }
    return decode_lossy(merged->stdout_text);
  }
  auto pulled = git(worktree_path, {"pull"}, kNetworkTimeout, "git pull");
  if (!pulled) {
    abort_if_needed(worktree_path, "merge");
    return util::fail(std::move(pulled.error()));
  }
  if (!pulled->status.success()) {
    abort_if_needed(worktree_path, "merge");
    return util::fail("git pull failed: {}", decode_trimmed(pulled->stderr_text));
  }
  return decode_lossy(pulled->stdout_text);
}

util::Result<std::string> pull_rebase(const fs::path& worktree_path, const std::optional<std::string>& branch) {
  if (QZ_TRY(has_uncommitted_tracked_changes(worktree_path))) return util::fail(kUncommitted);
  std::vector<std::string> args = {"pull", "--rebase"};
  std::string label = "git pull --rebase";
  if (branch) {
    std::string reduced(canonical_branch_name(*branch));
    if (!reduced.empty()) {
      QZ_TRY(refuse_option_like(reduced, "branch name"));
      args.insert(args.end(), {"--end-of-options", "origin", reduced});
      label = "git pull --rebase origin " + reduced;
    }
  }
  auto out = git(worktree_path, std::move(args), kNetworkTimeout, label);
  if (!out) {
    abort_if_needed(worktree_path, "rebase");
    return util::fail(std::move(out.error()).context(fmt::format("failed to run {} in {}", label, worktree_path.string())));
  }
  if (!out->status.success()) {
    abort_if_needed(worktree_path, "rebase");
    return util::fail("{} failed: {}", label, decode_trimmed(out->stderr_text));
  }
  return decode_lossy(out->stdout_text);
}

util::Result<BranchRenameResult> rename_current_branch_exact(const fs::path& worktree_path, const std::string& desired) {
  auto target = QZ_TRY(prepare_rename(worktree_path, desired));
  const std::string& name = target.desired;
  if (target.current == name) return BranchRenameResult{target.current, target.current};
  git_repository* raw = target.repo.raw();
  if (!is_valid_branch_ref_name(name)) return util::fail("invalid branch name '{}'", name);
  if (auto conflict = local_branch_namespace_conflict(raw, name)) {
    return util::fail(branch_namespace_conflict_message(name, conflict->existing_branch, conflict->existing_is_nested));
  }
  if (branch_exists_locally_or_remotely(raw, name)) return util::fail("branch '{}' already exists (local or remote)", name);
  fs::path dir = target.repo.work_dir().value_or(worktree_path);
  auto out = git(dir, {"branch", "-m", "--", name}, kLocalTimeout, "git branch -m");
  if (!out) return util::fail(std::move(out.error()).context(fmt::format("failed to run git branch -m in {}", dir.string())));
  if (!out->status.success()) {
    return util::fail("failed to rename branch '{}' to '{}': {}", target.current, name, decode_trimmed(out->stderr_text));
  }
  return BranchRenameResult{target.current, name};
}

util::Result<BranchRenameResult> rename_current_branch(const fs::path& worktree_path, const std::string& desired) {
  std::string chosen;
  {
    auto target = QZ_TRY(prepare_rename(worktree_path, desired));
    const std::string& name = target.desired;
    if (target.current == name) return BranchRenameResult{target.current, target.current};
    git_repository* raw = target.repo.raw();
    if (!is_valid_branch_ref_name(name)) return util::fail("invalid branch name '{}'", name);
    auto conflict = local_branch_namespace_conflict(raw, name);
    if (conflict && !conflict->existing_is_nested) {
      return util::fail(branch_namespace_conflict_message(name, conflict->existing_branch, false));
    }
    if (!conflict && !branch_exists_locally_or_remotely(raw, name)) {
      chosen = name;
    } else {
      for (int n = 2; n <= 99 && chosen.empty(); ++n) {
        std::string candidate = fmt::format("{}-{}", name, n);
        if (name_is_free(raw, candidate)) chosen = candidate;
      }
      if (chosen.empty()) {
        std::string candidate = name + "-" + unix_seconds_text();
        if (!name_is_free(raw, candidate)) {
          return util::fail("no available branch name variant for '{}' (local or remote conflicts)", name);
        }
        chosen = candidate;
      }
    }
  }
  return rename_current_branch_exact(worktree_path, chosen);
}

}  // namespace qz_git
