#pragma once
// Helpers shared by the summary and detail sweeps.

#include <git2.h>

#include <optional>
#include <string>
#include <vector>

#include "git_types/diff.h"

namespace qz_git {

// Tip of refs/remotes/origin/<branch>, 40 hex digits; nothing on any failure.
std::optional<std::string> resolve_remote_tip_oid(git_repository* repo, const std::optional<std::string>& branch);
// Tip of the local branch's configured upstream.
std::optional<std::string> resolve_upstream_tip_oid(git_repository* repo, const std::optional<std::string>& branch);
// Path, status and line counts of every file, in order.
uint64_t file_stats_fingerprint(const std::vector<qz_git_types::CommitFile>& files);

}  // namespace qz_git
