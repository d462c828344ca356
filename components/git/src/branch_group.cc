// Creating branch groups, choosing their names, and rebuilding them from the
// children's worktree listings.

#include "git/branch_group.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "branch_group_names.h"
#include "config_util.h"
#include "git/random_names.h"
#include "git/repo.h"
#include "git/symlinks.h"
#include "git2_util.h"
#include "safe_paths.h"
#include "util/log.h"
#include "util/result_ext.h"
#include "util/utf8.h"
#include "worktree_add.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

bool exists_no_follow(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

util::Result<void> check_plain_name(std::string_view name, std::string_view what) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return util::fail("invalid {} name '{}'", what, name);
  }
  return {};
}

std::string join(const std::set<std::string>& names) {
  if (names.empty()) return "unknown";
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

int64_t unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The child worktree, and whether this call created its branch.
util::Result<bool> create_child(const fs::path& repo_path, const fs::path& worktree_path, const std::string& worktree_name,
                                const std::string& branch, const std::optional<std::string>& base) {
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  git_repository* raw = repo.get();

  Git2Ptr<git_commit> start;
  auto peel = [](git_reference* ref, std::string context) -> util::Result<Git2Ptr<git_commit>> {
    git_object* obj = nullptr;
    int rc = git_reference_peel(&obj, ref, GIT_OBJECT_COMMIT);
    if (rc < 0) return util::fail(lib_error(rc, std::move(context)));
    return Git2Ptr<git_commit>(reinterpret_cast<git_commit*>(obj));
  };
  if (base) {
    auto ref = find_reference(raw, "refs/remotes/origin/" + *base);
    if (!ref) ref = find_reference(raw, "refs/heads/" + *base);
    if (!ref) return util::fail("failed to find base branch '{}'", *base);
    start = QZ_TRY(peel(ref.get(), fmt::format("failed to peel '{}' to commit", *base)));
  } else {
    Git2Ptr<git_reference> ref;
    for (const char* name : {"refs/remotes/origin/HEAD", "refs/remotes/origin/main", "refs/remotes/origin/master"}) {
      if ((ref = find_reference(raw, name))) break;
    }
    if (ref) {
      start = QZ_TRY(peel(ref.get(), "failed to peel origin ref to commit"));
    } else {
      git_reference* head = nullptr;
      QZ_TRY(check(git_repository_head(&head, raw)));
      Git2Ptr<git_reference> owned(head);
      start = QZ_TRY(peel(head, "failed to get HEAD commit"));
    }
  }

  Git2Ptr<git_reference> branch_ref;
  bool created = false;
  git_reference* found = nullptr;
  if (git_branch_lookup(&found, raw, branch.c_str(), GIT_BRANCH_LOCAL) == 0) {
    branch_ref.reset(found);
  } else {
    git_reference* made = nullptr;
    int rc = git_branch_create(&made, raw, branch.c_str(), start.get(), 0);
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to create branch '{}'", branch)));
    branch_ref.reset(made);
    created = true;
  }
  auto undo_branch = [&] {
    if (created) util::log_err(delete_branch_ref(raw, branch_ref.get()));
  };

  std::error_code ec;
  fs::create_directories(worktree_path.parent_path(), ec);
  if (ec) {
    undo_branch();
    return util::fail(util::Error::from_errno(worktree_path.parent_path().string(), ec.value())
                          .context(fmt::format("failed to create dir {}", worktree_path.parent_path().string())));
  }
  if (auto added = add_worktree(raw, worktree_name, worktree_path, branch_ref.get()); !added) {
    undo_branch();
    return util::fail(std::move(added.error()));
  }
  return created;
}

}  // namespace

util::Result<void> check_group_name(std::string_view name) {
  QZ_TRY(check_plain_name(name, "branch group"));
  if (name == "main") return util::fail("invalid branch group name 'main': it is the shared folder");
  return {};
}

util::Result<void> check_child_name(std::string_view name) { return check_plain_name(name, "child repository"); }

std::string sanitize_branch_name(std::string_view branch) {
  std::string out(branch);
  std::replace(out.begin(), out.end(), '/', '-');
  size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return "";
  size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

util::Result<std::optional<std::string>> branch_exists_in_any(const std::vector<ChildRepo>& children,
                                                              const std::string& branch) {
  for (const auto& child : children) {
    auto repo = QZ_TRY(open_repo_plain(child.path));
    if (local_branch_exists(repo.get(), branch) || find_reference(repo.get(), "refs/remotes/origin/" + branch)) {
      return std::optional<std::string>(child.name);
    }
  }
  return std::optional<std::string>();
}

util::Result<void> create_child_worktree(const fs::path& repo_path, const fs::path& worktree_path,
                                         const std::string& worktree_name, const std::string& branch,
                                         const std::optional<std::string>& base) {
  QZ_TRY(create_child(repo_path, worktree_path, worktree_name, branch, base));
  return {};
}

util::Result<void> create_worktree_group(const std::vector<ChildRepo>& children, const fs::path& parent,
                                         const std::string& branch, const BaseBranchMap& bases,
                                         const std::optional<fs::path>& symlink_source) {
  if (children.empty()) return util::fail("no child repositories to create worktrees in");
  std::string group = sanitize_branch_name(branch);
  QZ_TRY(check_group_name(group));
  for (const auto& child : children) QZ_TRY(check_child_name(child.name));
  fs::path group_dir = parent / group;
  if (exists_no_follow(group_dir)) return util::fail("branch group directory already exists: {}", group_dir.string());

  struct Made {
    const ChildRepo* child;
    bool created_branch;
  };
  std::vector<Made> made;
  for (const auto& child : children) {
    auto it = bases.find(child.name);
    std::optional<std::string> base = it == bases.end() ? std::nullopt : std::optional<std::string>(it->second);
    auto result = create_child(child.path, group_dir / child.name, group, branch, base);
    if (result) {
      made.push_back({&child, *result});
      continue;
    }
    std::vector<std::string> issues;
    for (const auto& m : made) {
      if (auto removed = remove_worktree_from_repo(m.child->path, group); !removed) {
        issues.push_back(fmt::format("failed to remove worktree '{}' in '{}': {}", group, m.child->name,
                                     removed.error().to_string()));
      }
      if (m.created_branch) {
        if (auto deleted = delete_local_branch(m.child->path, branch); !deleted) {
          issues.push_back(fmt::format("failed to delete branch '{}' in '{}': {}", branch, m.child->name,
                                       deleted.error().to_string()));
        }
      }
    }
    if (auto removed = remove_no_follow(group_dir); !removed) {
      issues.push_back(fmt::format("failed to remove group dir '{}': {}", group_dir.string(), removed.error().to_string()));
    }
    util::Error error = std::move(result.error()).context(fmt::format("failed to create worktree in child '{}', rolled back", child.name));
    if (!issues.empty()) {
      std::string joined;
      for (const auto& i : issues) joined += (joined.empty() ? "" : "; ") + i;
      error.context(fmt::format("rollback cleanup issues: {}", joined));
    }
    return util::fail(std::move(error));
  }

  if (symlink_source) {
    std::set<std::string> skip;
    for (const auto& child : children) skip.insert(child.name);
    if (auto synced = sync_parent_symlinks(*symlink_source, group_dir, skip); !synced) {
      QZ_LOG_TARGET(util::log::Level::Warn, "qz_git::branch_group", "[branch_group] failed to sync parent symlinks: {}",
                    synced.error().to_string());
    }
  }
  return {};
}

util::Result<void> add_child_to_existing_group(const ChildRepo& child, const fs::path& parent,
                                               const std::string& group_name, const std::string& branch,
                                               const std::optional<std::string>& base) {
  QZ_TRY(check_group_name(group_name));
  QZ_TRY(check_child_name(child.name));
  fs::path group_dir = parent / group_name;
  if (!exists_no_follow(group_dir)) return util::fail("branch group directory does not exist: {}", group_dir.string());
  fs::path worktree = group_dir / child.name;
  if (exists_no_follow(worktree)) return util::fail("child worktree already exists: {}", worktree.string());
  return create_child_worktree(child.path, worktree, group_name, branch, base);
}

util::Result<std::string> resolve_available_worktree_group_name(const std::vector<ChildRepo>& children,
                                                                const std::string& requested, size_t max_attempts) {
  if (children.empty()) return util::fail("no child repositories to validate");
  if (max_attempts == 0) return util::fail("max_attempts must be greater than 0");
  std::string name(util::utf8::trim_whitespace(requested));
  if (name.empty()) return util::fail("branch name cannot be empty");
  if (!is_valid_branch_ref_name(name)) return util::fail("invalid branch name '{}'", name);
  std::set<std::string> conflicts;
  for (size_t attempt = 0; attempt < max_attempts; ++attempt) {
    std::string candidate = attempt == 0 ? name : fmt::format("{}-{}", name, attempt + 1);
    auto taken = QZ_TRY(branch_exists_in_any(children, candidate));
    if (!taken) return candidate;
    conflicts.insert(*taken);
  }
  return util::fail("failed to find an available branch name after {} attempts from '{}'; conflicting repos: {}",
                    max_attempts, name, join(conflicts));
}

util::Result<std::string> generate_unique_worktree_group_name(const std::vector<ChildRepo>& children) {
  return generate_unique_worktree_group_name_from_base(children, "qz-" + generate_temporary_slug());
}

util::Result<std::string> generate_unique_worktree_group_name_from_base(const std::vector<ChildRepo>& children,
                                                                        const std::string& base) {
  std::vector<std::string> candidates = {base};
  for (int n = 2; n <= 99; ++n) candidates.push_back(fmt::format("{}-{}", base, n));
  int64_t now = unix_seconds();
  for (int n = 0; n <= 99; ++n) candidates.push_back(fmt::format("{}-{}", base, now < 0 ? n : now + n));
  for (const auto& candidate : candidates) {
    if (!QZ_TRY(branch_exists_in_any(children, candidate))) return candidate;
  }
  return util::fail("failed to generate unique branch name from base '{}'", base);
}

std::vector<BranchGroup> build_branch_groups(const std::vector<ChildRepo>& children,
                                             const std::map<std::string, std::vector<WorktreeInfo>>& worktrees) {
  std::vector<BranchGroup> groups;
  std::map<std::string, size_t> by_key;
  for (const auto& child : children) {
    auto listed = worktrees.find(child.name);
    if (listed == worktrees.end()) continue;
    for (const auto& wt : listed->second) {
      std::string key = wt.is_main ? "main" : (wt.name.empty() ? wt.branch : wt.name);
      auto [it, fresh] = by_key.try_emplace(key, groups.size());
      if (fresh) {
        BranchGroup g;
        g.branch = wt.is_main ? "main" : wt.branch;
        g.name = wt.is_main ? "main" : (wt.name.empty() ? sanitize_branch_name(wt.branch) : wt.name);
        g.is_main = wt.is_main;
        groups.push_back(std::move(g));
      }
      BranchGroup& g = groups[it->second];
      if (wt.last_modified && (!g.last_modified || *wt.last_modified > *g.last_modified)) g.last_modified = wt.last_modified;
      ChildWorktreeInfo info{child.name, child.path, wt.name, wt.path, wt.branch, wt.last_modified, wt.is_main,
                             wt.is_external, std::nullopt};
      if (wt.is_main) {
        if (auto repo = GitRepo::open(child.path)) info.default_base_branch = repo->default_base_branch_name();
      }
      g.children.push_back(std::move(info));
    }
  }
  std::stable_sort(groups.begin(), groups.end(), [](const BranchGroup& a, const BranchGroup& b) {
    if (a.is_main != b.is_main) return !a.is_main;
    if (a.last_modified.has_value() != b.last_modified.has_value()) return a.last_modified.has_value();
    return a.last_modified && *a.last_modified > *b.last_modified;
  });
  for (auto& g : groups) {
    std::stable_sort(g.children.begin(), g.children.end(),
                     [](const ChildWorktreeInfo& a, const ChildWorktreeInfo& b) { return a.repo_name < b.repo_name; });
  }
  return groups;
}

}  // namespace qz_git
