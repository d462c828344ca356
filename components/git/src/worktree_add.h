#pragma once
// Adding a linked worktree through libgit2, shared by worktree creation and
// branch groups.

#include <git2.h>

#include <filesystem>
#include <string>

#include "util/error.h"

namespace qz_git {

// Adds worktree `admin_name` at `worktree_path` checking out `ref`. On
// failure whatever the attempt left (its administrative folder, a worktree
// folder that did not exist before) is removed again; an existing folder is
// never touched. Errors: "failed to create worktree at {worktree_path}".
util::Result<void> add_worktree(git_repository* repo, const std::string& admin_name,
                                const std::filesystem::path& worktree_path, git_reference* ref);

}  // namespace qz_git
