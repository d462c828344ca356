#pragma once
// The uniqueness step of temporary names, with the slug given (the public
// entry point draws it).

#include <git2.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace qz_git {

// "qz-<slug>", else the first free "qz-<slug>-<n>" (n = 2..99), else
// "qz-<slug>-<unix seconds>" untested.
std::string unique_temp_name_for_slug(git_repository* repo, const std::set<std::string>& existing_names,
                                      const std::optional<std::filesystem::path>& worktrees_dir,
                                      const std::string& slug);

}  // namespace qz_git
