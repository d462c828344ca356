// Removing linked worktrees, pruning stale records and deleting branches.

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "git/worktree_ops.h"
#include "config_util.h"
#include "git2_util.h"
#include "safe_paths.h"
#include "util/fs.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

util::Result<void> remove_dir_all_if_present(const fs::path& path) {
  if (auto removed = remove_no_follow(path); !removed) {
    return util::fail(std::move(removed.error()).context(fmt::format("failed to remove {}", path.string())));
  }
  return {};
}

util::Result<void> check_worktree_name(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return util::fail("invalid worktree name '{}'", name);
  }
  return {};
}

fs::path canonical_or_same(const fs::path& path) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : c;
}

bool is_same_or_ancestor(const fs::path& dir, const fs::path& of) {
  auto o = of.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++o) {
    if (d->empty()) continue;
    if (o == of.end() || *d != *o) return false;
  }
  return true;
}

// The folder git recorded for a worktree is deleted only when it still is
// that worktree: its ".git" file must lead back to the worktree's
// administrative folder, and it must not contain the main checkout. A record
// edited to point elsewhere, or a folder reused for something else, is left
// alone.
util::Result<void> check_recorded_folder(const fs::path& folder, const fs::path& admin_dir,
                                         const std::optional<fs::path>& main_workdir, const std::string& name) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return {};  // already gone
  auto refuse = [&](std::string_view why) {
    return util::fail("refusing to delete {} for worktree '{}': {}", folder.string(), name, why);
  };
  if (!folder.is_absolute()) return refuse("the recorded path is not absolute");
  if (S_ISLNK(st.st_mode)) return {};  // only the link itself is removed
  fs::path canonical = canonical_or_same(folder);
  if (main_workdir && is_same_or_ancestor(canonical, canonical_or_same(*main_workdir))) {
    return refuse("it contains the main checkout");
  }
  auto text = util::fs::read_to_string(folder / ".git");
  if (!text) return refuse("it has no .git file of a linked worktree");
  std::string_view line = util::utf8::trim_whitespace(*text);
  if (!line.starts_with("gitdir:")) return refuse("its .git file does not name a git directory");
  fs::path gitdir(std::string(util::utf8::trim_whitespace(line.substr(7))));
  if (gitdir.is_relative()) gitdir = folder / gitdir;
  if (canonical_or_same(gitdir) != canonical_or_same(admin_dir)) {
    return refuse("its .git file belongs to another worktree");
  }
  return {};
}

util::Result<Git2Ptr<git_worktree>> lookup_worktree(git_repository* repo, const std::string& name) {
  git_worktree* wt = nullptr;
  int rc = git_worktree_lookup(&wt, repo, name.c_str());
  if (rc < 0) return util::fail(lib_error(rc));
  return Git2Ptr<git_worktree>(wt);
}

}  // namespace

util::Result<void> remove_worktree_from_repo(const fs::path& repo_path, const std::string& worktree_name) {
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  QZ_TRY_CONTEXT(check_worktree_name(worktree_name), "worktree '{}' not found", worktree_name);
  auto wt = QZ_TRY_CONTEXT(lookup_worktree(repo.get(), worktree_name), "worktree '{}' not found", worktree_name);
  fs::path folder = lib_path(git_worktree_path(wt.get()));
  fs::path admin_dir = git_dir(repo.get()) / "worktrees" / worktree_name;
  QZ_TRY(check_recorded_folder(folder, admin_dir, work_dir(repo.get()), worktree_name));

  git_worktree_prune_options opts;
  git_worktree_prune_options_init(&opts, GIT_WORKTREE_PRUNE_OPTIONS_VERSION);
  opts.flags = GIT_WORKTREE_PRUNE_VALID;
  int rc = git_worktree_prune(wt.get(), &opts);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to prune worktree '{}'", worktree_name)));
  QZ_TRY(remove_dir_all_if_present(folder));
  return remove_dir_all_if_present(admin_dir);
}

util::Result<void> prune_worktree_ref(const fs::path& repo_path, const std::string& worktree_name) {
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  if (!check_worktree_name(worktree_name)) return {};
  auto wt = lookup_worktree(repo.get(), worktree_name);
  if (!wt) return {};
  git_worktree_prune_options opts;
  git_worktree_prune_options_init(&opts, GIT_WORKTREE_PRUNE_OPTIONS_VERSION);
  opts.flags = 0;
  int rc = git_worktree_prune(wt->get(), &opts);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to prune worktree ref '{}'", worktree_name)));
  return {};
}

util::Result<bool> worktree_ref_is_stale(const fs::path& repo_path, const std::string& worktree_name) {
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  if (!check_worktree_name(worktree_name)) return false;
  auto wt = lookup_worktree(repo.get(), worktree_name);
  if (!wt) return false;
  fs::path folder = lib_path(git_worktree_path(wt->get()));
  std::error_code ec;
  bool exists = fs::exists(folder, ec);
  if (ec) {
    return util::fail(util::Error::from_errno(folder.string(), ec.value())
                          .context(fmt::format("failed to stat worktree path {}", folder.string())));
  }
  return !exists;
}

util::Result<void> delete_local_branch(const fs::path& repo_path, const std::string& branch) {
  if (branch == "main" || branch == "master") return {};
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  git_reference* head = nullptr;
  if (git_repository_head(&head, repo.get()) == 0) {
    Git2Ptr<git_reference> owned(head);
    const char* name = git_reference_shorthand(head);
    if (name && branch == name) return {};
  }
  git_reference* ref = nullptr;
  if (git_branch_lookup(&ref, repo.get(), branch.c_str(), GIT_BRANCH_LOCAL) < 0) return {};
  Git2Ptr<git_reference> owned(ref);
  QZ_TRY_CONTEXT(delete_branch_ref(repo.get(), ref), "failed to delete local branch '{}'", branch);
  return {};
}

util::Result<void> delete_remote_tracking_branches(const fs::path& repo_path, const std::string& branch) {
  if (branch == "master" || branch == "HEAD" || branch == "main") return {};
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  if (origin_default_branch_name(repo.get()) == branch) return {};

  std::vector<std::string> names;
  git_branch_iterator* it = nullptr;
  QZ_TRY(check(git_branch_iterator_new(&it, repo.get(), GIT_BRANCH_REMOTE)));
  Git2Ptr<git_branch_iterator> owned_it(it);
  git_reference* ref = nullptr;
  git_branch_t type;
  int rc;
  while ((rc = git_branch_next(&ref, &type, it)) == 0) {
    Git2Ptr<git_reference> owned(ref);
    const char* name = nullptr;
    QZ_TRY(check(git_branch_name(&name, ref)));
    if (!name || !util::utf8::is_valid(name)) continue;
    std::string_view text(name);
    size_t slash = text.find('/');
    if (slash != std::string_view::npos && text.substr(slash + 1) == branch) names.emplace_back(text);
  }
  if (rc != GIT_ITEROVER) return util::fail(lib_error(rc));

  for (const auto& name : names) {
    git_reference* found = nullptr;
    if (git_branch_lookup(&found, repo.get(), name.c_str(), GIT_BRANCH_REMOTE) < 0) continue;
    Git2Ptr<git_reference> owned(found);
    rc = git_reference_delete(found);
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to delete remote-tracking branch '{}'", name)));
  }
  return {};
}

}  // namespace qz_git
