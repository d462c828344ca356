#pragma once
// The files `git ls-files` reports for a directory (tracked, untracked and
// ignored), each with an ignored flag, for the per-worktree file index. The
// listings that walk the file system themselves are `GitRepo::list_files`
// and `GitRepo::list_files_for_tree`.

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "util/error.h"

namespace qz_git {

// `git ls-files <four arguments>`, NUL-separated output split into paths.
util::Result<std::vector<std::string>> run_ls_files(const std::filesystem::path& dir,
                                                    const std::array<std::string, 4>& args);
// (path, ignored) sorted by path; a path both runs report counts as not
// ignored.
util::Result<std::vector<std::pair<std::string, bool>>> list_files_with_ignored(const std::filesystem::path& dir);

}  // namespace qz_git
