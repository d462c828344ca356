#pragma once
// Narrowing the HEAD-to-index comparison with the index's tree cache.
//
// A cached folder whose tree is the same folder of HEAD holds nothing
// staged, so the comparison can skip it whole; with one file staged, that
// leaves the folders along its path instead of every tree of the
// repository.

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

namespace qz_git {

// Literal paths (files, or folders with everything below them) outside of
// which HEAD's tree and the loaded index agree; an empty list when nothing
// is staged. Nothing when the tree cache cannot tell (the caller compares
// everything).
std::optional<std::vector<std::string>> staged_candidate_paths(git_repository* repo, git_tree* head,
                                                               git_index* index);

}  // namespace qz_git
