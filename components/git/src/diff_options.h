#pragma once
// Diff options shared by the diff and hunk code.

#include <git2.h>

namespace qz_git {

// libgit2's defaults plus untracked files, one by one inside untracked
// directories.
inline git_diff_options workdir_diff_options() {
  git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
  opts.flags |= GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
  return opts;
}

inline bool is_added_like(git_delta_t status) { return status == GIT_DELTA_ADDED || status == GIT_DELTA_UNTRACKED; }

}  // namespace qz_git
