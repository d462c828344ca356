#pragma once
// The child repositories of a Corvale parent folder: the git repositories
// that lie directly inside a folder which is not itself one.

#include <filesystem>
#include <string>
#include <vector>

#include "util/error.h"

namespace qz_git {

struct ChildRepo {
  std::string name;  // the repository's folder name
  std::filesystem::path path;
  bool operator==(const ChildRepo&) const = default;
};

// Folders directly inside `folder` that hold a ".git" entry (links
// followed, so a link to a repository counts), sorted by name.
util::Result<std::vector<ChildRepo>> discover_child_repos(const std::filesystem::path& folder);

}  // namespace qz_git
