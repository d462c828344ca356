// Renaming a branch group's shared branch, and deleting a group or one of
// its children (orphaned linked worktrees included).

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "branch_group_names.h"
#include "git/branch_group.h"
#include "git/process.h"
#include "git2_util.h"
#include "safe_paths.h"
#include "util/fs.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

bool exists_no_follow(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void prune_quietly(const ChildRepo& child, const std::string& group) {
  if (auto pruned = prune_worktree_ref(child.path, group); !pruned) {
    fmt::print(stderr, "[branch_group] prune_worktree_ref failed for '{}' in {}: {}\n", group, child.name,
               pruned.error().to_string());
  }
}

std::string join(const std::set<std::string>& names) {
  if (names.empty()) return "unknown";
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::optional<fs::path> linked_worktree_gitdir(const fs::path& worktree) {
  auto text = util::fs::read_to_string(worktree / ".git");
  if (!text) return std::nullopt;
  std::string_view line = util::utf8::trim_whitespace(*text);
  if (!line.starts_with("gitdir:")) return std::nullopt;
  std::string_view rest = util::utf8::trim_whitespace(line.substr(7));
  if (rest.empty()) return std::nullopt;
  std::string named(rest);
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  fs::path dir(named);
  return dir.is_absolute() ? dir : worktree / dir;
}

bool is_orphaned_linked_worktree(const fs::path& worktree) {
  auto dir = linked_worktree_gitdir(worktree);
  if (!dir) return false;
  struct stat st;
  return ::stat(dir->c_str(), &st) != 0;
}

util::Result<GroupBranchRenameResult> rename_worktree_group_branch(const std::vector<ChildRepo>& children,
                                                                   const fs::path& parent, const std::string& group_name,
                                                                   const std::string& current_branch,
                                                                   const std::string& requested) {
  if (children.empty()) return util::fail("no child repositories to rename worktrees in");
  std::string name(util::utf8::trim_whitespace(requested));
  if (name.empty()) return util::fail("branch name cannot be empty");
  if (sanitize_branch_name(name).empty()) return util::fail("sanitized branch name cannot be empty");
  GroupBranchRenameResult unchanged{current_branch, name, group_name, group_name};
  if (name == current_branch) return unchanged;
  if (!is_valid_branch_ref_name(name)) return util::fail("invalid branch name '{}'", name);
  QZ_TRY(check_group_name(group_name));
  for (const auto& child : children) QZ_TRY(check_child_name(child.name));

  for (const auto& child : children) {
    fs::path wt = parent / group_name / child.name;
    if (!exists_no_follow(wt)) return util::fail("child worktree path not found for '{}': {}", child.name, wt.string());
  }
  for (const auto& child : children) {
    fs::path wt = parent / group_name / child.name;
    ensure_libgit2();
    git_repository* raw = nullptr;
    int rc = git_repository_open_ext(&raw, wt.c_str(), GIT_REPOSITORY_OPEN_CROSS_FS, nullptr);
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to open repo at {}", wt.string())));
    Git2Ptr<git_repository> repo(raw);
    git_reference* head = nullptr;
    rc = git_repository_head(&head, raw);
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to read HEAD for child '{}'", child.name)));
    Git2Ptr<git_reference> owned(head);
    if (!git_reference_is_branch(head)) {
      return util::fail("cannot rename branch in child '{}' at {} because HEAD is detached", child.name, wt.string());
    }
    const char* on = git_reference_shorthand(head);
    if (!on || !util::utf8::is_valid(on)) return util::fail("failed to resolve current branch name");
    if (current_branch != on) {
      return util::fail("cannot rename shared branch group: child '{}' is on '{}' (expected '{}')", child.name, on,
                        current_branch);
    }
  }

  // Children renamed so far; on failure they go back to the old name, so a
  // group never ends up split over two branches.
  std::vector<const ChildRepo*> renamed;
  auto undo = [&](util::Error error) -> util::Result<GroupBranchRenameResult> {
    std::vector<std::string> issues;
    for (const ChildRepo* child : renamed) {
      // Straight back to the old name: it is free locally again, and a
      // remote-tracking branch of that name must not block the return.
      fs::path wt = parent / group_name / child->name;
      auto back = run_noninteractive_command_with_timeout("git", {"branch", "-m", "--", current_branch}, wt, 30,
                                                          "git branch -m");
      if (!back) {
        issues.push_back(fmt::format("{}: {}", child->name, back.error().to_string()));
      } else if (!back->status.success()) {
        issues.push_back(fmt::format("{}: {}", child->name, decode_trimmed(back->stderr_text)));
      }
    }
    if (!issues.empty()) {
      std::string joined;
      for (const auto& i : issues) joined += (joined.empty() ? "" : "; ") + i;
      error.context(fmt::format("could not restore branch '{}' in: {}", current_branch, joined));
    }
    return util::fail(std::move(error));
  };

  constexpr size_t kAttempts = 10;
  std::set<std::string> conflicts;
  for (size_t attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate = attempt == 0 ? name : fmt::format("{}-{}", name, attempt + 1);
    auto taken = branch_exists_in_any(children, candidate);
    if (!taken) return undo(std::move(taken.error()));
    if (*taken) {
      // Children of this loop already on an abandoned candidate are renamed
      // again with the next one (the exact rename works on what is checked out).
      conflicts.insert(**taken);
      continue;
    }
    bool moved_on = false;
    for (const auto& child : children) {
      fs::path wt = parent / group_name / child.name;
      auto result = rename_current_branch_exact(wt, candidate);
      if (result) {
        if (std::find(renamed.begin(), renamed.end(), &child) == renamed.end()) renamed.push_back(&child);
        continue;
      }
      auto again = branch_exists_in_any(children, candidate);
      if (!again) return undo(std::move(again.error()));
      if (!*again) {
        return undo(std::move(result.error())
                        .context(fmt::format("failed to rename branch in child '{}' at {}", child.name, wt.string())));
      }
      conflicts.insert(**again);
      moved_on = true;
      break;
    }
    if (!moved_on) return GroupBranchRenameResult{current_branch, candidate, group_name, group_name};
  }
  return undo(util::Error(fmt::format(
      "failed to find an available branch name after {} attempts from '{}'; conflicting repos: {}", kAttempts, name,
      join(conflicts))));
}

util::Result<void> delete_worktree_group(const std::vector<ChildRepo>& children, const fs::path& parent,
                                         const std::string& group_name, bool delete_branch, bool delete_remote_tracking,
                                         const std::string& branch) {
  QZ_TRY(check_group_name(group_name));
  std::vector<std::string> problems;
  bool every_worktree_removed = true;
  for (const auto& child : children) {
    if (auto valid = check_child_name(child.name); !valid) {
      problems.push_back(valid.error().to_string());
      every_worktree_removed = false;
      continue;
    }
    fs::path wt = parent / group_name / child.name;
    bool removed = true;
    auto remove_orphan = [&] {
      if (auto gone = remove_no_follow(wt); !gone) {
        problems.push_back(
            fmt::format("Failed to remove orphaned worktree '{}' from {}: {}", group_name, child.name, gone.error().to_string()));
        removed = false;
      }
      prune_quietly(child, group_name);
    };
    if (!exists_no_follow(wt)) {
      // counts as removed; the registration stays as it is
    } else if (is_orphaned_linked_worktree(wt)) {
      remove_orphan();
    } else if (auto result = remove_worktree_from_repo(child.path, group_name); !result) {
      if (is_orphaned_linked_worktree(wt)) {
        remove_orphan();
      } else {
        problems.push_back(
            fmt::format("Failed to remove worktree '{}' from {}: {}", group_name, child.name, result.error().to_string()));
        removed = false;
      }
    }
    every_worktree_removed = every_worktree_removed && removed;
    if (delete_branch) {
      if (auto deleted = delete_local_branch(child.path, branch); !deleted) {
        problems.push_back(fmt::format("Failed to delete branch '{}' in {}: {}", branch, child.name, deleted.error().to_string()));
      }
    }
    if (delete_remote_tracking && removed) {
      if (auto deleted = delete_remote_tracking_branches(child.path, branch); !deleted) {
        problems.push_back(
            fmt::format("Failed to delete remote-tracking refs '{}' in {}: {}", branch, child.name, deleted.error().to_string()));
      }
    }
  }
  fs::path group_dir = parent / group_name;
  if (exists_no_follow(group_dir)) {
    if (!every_worktree_removed) {
      // A child whose worktree could not be removed may hold uncommitted
      // work; its folder, and so the group folder, stays.
      problems.push_back(fmt::format("Kept group directory {} because a worktree in it could not be removed",
                                     group_dir.string()));
    } else if (auto gone = remove_no_follow(group_dir); !gone) {
      problems.push_back(fmt::format("Failed to remove group directory {}: {}", group_dir.string(), gone.error().to_string()));
    }
  }
  if (problems.empty()) return {};
  std::string text = "Errors deleting worktree group:\n";
  for (size_t i = 0; i < problems.size(); ++i) text += (i ? "\n" : "") + problems[i];
  return util::fail(std::move(text));
}

util::Result<void> delete_single_child_from_group(const ChildRepo& child, const fs::path& parent,
                                                  const std::string& group_name, bool delete_branch,
                                                  bool delete_remote_tracking, const std::string& branch) {
  QZ_TRY(check_group_name(group_name));
  QZ_TRY(check_child_name(child.name));
  fs::path wt = parent / group_name / child.name;
  if (exists_no_follow(wt)) {
    bool orphaned = is_orphaned_linked_worktree(wt);
    if (!orphaned) {
      if (auto removed = remove_worktree_from_repo(child.path, group_name); !removed) {
        orphaned = is_orphaned_linked_worktree(wt);
        if (!orphaned) {
          return util::fail("Failed to remove worktree '{}' from {}: {}", group_name, child.name,
                            removed.error().to_string());
        }
      }
    }
    if (orphaned) QZ_TRY(remove_no_follow(wt));
    // What is left (the worktree removal deletes only the recorded folder).
    if (exists_no_follow(wt)) QZ_TRY(remove_no_follow(wt));
  }
  prune_quietly(child, group_name);
  if (delete_branch) {
    QZ_TRY_CONTEXT(delete_local_branch(child.path, branch), "failed to delete branch '{}' in {}", branch, child.name);
  }
  if (delete_remote_tracking) {
    QZ_TRY_CONTEXT(delete_remote_tracking_branches(child.path, branch), "failed to delete remote-tracking refs for '{}' in {}",
                   branch, child.name);
  }
  return {};
}

}  // namespace qz_git
