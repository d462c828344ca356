#pragma once
// Branch names as the user, the forge and AI naming produce them: the short
// name of any branch reference, comparison with the default branch,
// validation, and the keystroke filter of branch-name fields.

#include <string>
#include <string_view>

#include <optional>

#include "util/error.h"

namespace qz_git {

// refs/heads/x, origin/x, remotes/origin/x and refs/remotes/upstream/x all
// give x; the answer is always a part of the (trimmed) input.
std::string_view canonical_branch_name(std::string_view name);
// Without a default, main or master match.
bool branch_matches_default_branch(std::string_view branch, const std::optional<std::string>& default_branch);
// Whether `c` may be typed at the end of `preceding` in a branch-name field;
// only rejects what can never be valid there.
bool is_valid_branch_char_for_preview(char32_t c, std::string_view preceding);
// Trimmed; refs/heads/<name> must be a valid reference name.
util::Result<std::string> normalize_and_validate_branch_name(std::string_view name);
// Names that `git` would read as an option are refused before they reach
// its command line.
util::Result<void> refuse_option_like(std::string_view name, std::string_view what);

}  // namespace qz_git
