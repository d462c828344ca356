#include "worktree_add.h"

#include <sys/stat.h>

#include "config_util.h"
#include "git2_util.h"
#include "safe_paths.h"
#include "util/log.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

bool exists_no_follow(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// libgit2 checks files out without running configured filter drivers; say so
// where it matters instead of leaving the user to wonder about pointer files.
void warn_about_filter_drivers(git_repository* repo, const fs::path& worktree_path) {
  auto names = configured_filter_drivers(repo);
  if (!names.empty()) {
    std::string drivers;
    for (const auto& n : names) drivers += (drivers.empty() ? "" : ", ") + n;
    QZ_LOG_TARGET(util::log::Level::Warn, "qz_git::worktree_ops",
                  "worktree {} was checked out without the filter driver(s) {}; files they manage are as stored in "
                  "the repository",
                  worktree_path.string(), drivers);
  }
}

}  // namespace

// Adds the worktree with libgit2. A failed add can leave its administrative
// folder (and the worktree folder) behind, which would block the next
// attempt under the same name; what this call created is removed again.
util::Result<void> add_worktree(git_repository* repo, const std::string& admin_name, const fs::path& worktree_path,
                                git_reference* ref) {
  fs::path admin_dir = git_dir(repo) / "worktrees" / admin_name;
  bool admin_existed = exists_no_follow(admin_dir);
  bool path_existed = exists_no_follow(worktree_path);
  git_worktree_add_options opts;
  git_worktree_add_options_init(&opts, GIT_WORKTREE_ADD_OPTIONS_VERSION);
  opts.ref = ref;
  git_worktree* wt = nullptr;
  int rc = git_worktree_add(&wt, repo, admin_name.c_str(), worktree_path.c_str(), &opts);
  if (rc < 0) {
    util::Error error = lib_error(rc, fmt::format("failed to create worktree at {}", worktree_path.string()));
    if (!admin_existed) (void)remove_no_follow(admin_dir);
    if (!path_existed) (void)remove_no_follow(worktree_path);
    return util::fail(std::move(error));
  }
  git_worktree_free(wt);
  warn_about_filter_drivers(repo, worktree_path);
  return {};
}

}  // namespace qz_git
