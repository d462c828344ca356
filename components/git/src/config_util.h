#pragma once
// Remote and branch configuration read and written without the libgit2
// calls that match configuration keys against regular expressions: in the
// libgit2 1.5 that Debian ships, each non-matching key leaks the regex
// engine's match data (about 20 KB), and remote lookup, remote listing,
// upstream resolution, upstream setting and branch deletion all go through
// such matching. The git layer runs these often (every summary sweep resolves
// an upstream), so it uses the plain configuration iterator instead.

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace qz_git {

// Names of the configured remotes (those with a URL), in configuration order.
std::vector<std::string> configured_remote_names(git_repository* repo);
bool remote_configured(git_repository* repo, const std::string& name);
// The remote's URL after the longest matching url.<base>.insteadOf rewrite.
std::optional<std::string> remote_fetch_url(git_repository* repo, const std::string& name);

// The full name of the ref a local branch's upstream is tracked in
// (refs/remotes/<remote>/<branch>, or refs/heads/<branch> for remote ".").
std::optional<std::string> branch_upstream_ref(git_repository* repo, const std::string& branch);
util::Result<void> set_branch_upstream(git_repository* repo, const std::string& branch, const std::string& remote,
                                       const std::string& remote_branch);

// Deletes a local branch (refused while checked out in any worktree) with
// its branch.<name>.* configuration.
util::Result<void> delete_branch_ref(git_repository* repo, git_reference* branch);

// Configured filter drivers (filter.<name>.smudge / .process).
std::vector<std::string> configured_filter_drivers(git_repository* repo);

}  // namespace qz_git
