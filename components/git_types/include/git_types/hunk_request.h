#pragma once
// Identifies one load of a file's hunks; it travels with the request to the
// background load and comes back with its result, so the requester can match
// answers to the view that asked.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "git_types/diff.h"

namespace qz_git_types {

struct HunkRequestKey {
  std::filesystem::path repo_path;
  std::filesystem::path file_path;
  std::optional<std::string> base_branch;
  // Filled in by the requester and carried through unchanged.
  std::optional<std::string> tag;
  uint64_t sequence = 0;
  HunkSource source = HunkSource::Uncommitted;

  // Paths compare component by component.
  bool operator==(const HunkRequestKey&) const = default;
};

}  // namespace qz_git_types
