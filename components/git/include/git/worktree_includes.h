#pragma once
// Copies the git-ignored files that a repository's `.worktreeinclude`
// selects (gitignore pattern format) from the main checkout into a new
// worktree: local settings, secrets and the like that git does not carry.
//
// Nothing is overwritten, nothing is written through a symbolic link, and
// problems are collected and logged rather than failing the creation.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qz_git {

struct WorktreeIncludeReport {
  std::vector<std::filesystem::path> copied;  // relative to the source root
  std::vector<std::pair<std::filesystem::path, std::string>> errors;
};

WorktreeIncludeReport copy_worktree_includes(const std::filesystem::path& source_root,
                                             const std::filesystem::path& destination_root);

}  // namespace qz_git
