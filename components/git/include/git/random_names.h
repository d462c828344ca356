#pragma once
// Temporary names for new worktrees and their branches: "qz-" followed by a
// readable random slug such as "amber-heron-3f2a", made unique against the
// repository's branches, the known worktrees and the worktrees folder. The
// agent later gives the branch its final name.

#include <git2.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace qz_git {

// word-word-hhhh, from the calling thread's cryptographically seeded
// generator.
std::string generate_temporary_slug();

// (worktree name, branch name), both "qz-<slug>[-n]".
std::pair<std::string, std::string> generate_unique_temp_worktree_and_branch_names(
    git_repository* repo, const std::set<std::string>& existing_names,
    const std::optional<std::filesystem::path>& worktrees_dir);

}  // namespace qz_git
