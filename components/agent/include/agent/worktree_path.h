#pragma once
// Comparing worktree paths in the three strengths the agent state uses:
// component by component (repeated or trailing separators and inner "."
// components do not matter), after lexical normalisation, and resolved on
// disk.

#include <string>
#include <string_view>

namespace qz_agent {

// The lexical normal form: "." dropped, ".." removes the previous normal
// component (and is dropped right after the root), repeated separators
// collapsed. An empty result is "/" for an absolute input, else ".".
std::string normalize_worktree_path(std::string_view path);

// A text equal for two paths exactly when they are equal component by
// component; used as a map key.
std::string worktree_path_key(std::string_view path);

bool worktree_paths_equal(std::string_view a, std::string_view b);

// Equal component by component, or after lexical normalisation of both.
bool worktree_paths_match_lexical(std::string_view a, std::string_view b);

// Lexically equal, or both resolve on disk (links followed) to the same
// path. A path that cannot be resolved matches nothing but itself.
bool worktree_paths_match(std::string_view a, std::string_view b);

}  // namespace qz_agent
