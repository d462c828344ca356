#pragma once
// Moves a clean worktree's branch forward to its remote-tracking branch on
// origin after a fetch, when that is a pure fast-forward.

#include <filesystem>
#include <optional>
#include <string>

#include "util/error.h"

namespace qz_git {

// True when the branch moved; false when moving was not safe (detached,
// diverged or ahead, tracked changes, no upstream, checkout refused). A
// failure after the work tree was updated puts the work tree back, so the
// branch and its files never disagree.
util::Result<bool> fast_forward_if_clean_from(const std::filesystem::path& path,
                                              const std::optional<std::string>& upstream);

}  // namespace qz_git
