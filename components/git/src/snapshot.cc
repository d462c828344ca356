#include "git/snapshot.h"

#include "config_util.h"
#include "git2_util.h"
#include "util/sip_hasher.h"

namespace qz_git {

std::optional<std::string> resolve_remote_tip_oid(git_repository* repo, const std::optional<std::string>& branch) {
  if (!branch) return std::nullopt;
  auto oid = reference_commit_id(repo, "refs/remotes/origin/" + *branch);
  if (!oid) return std::nullopt;
  return oid_hex(*oid);
}

std::optional<std::string> resolve_upstream_tip_oid(git_repository* repo, const std::optional<std::string>& branch) {
  if (!branch || !local_branch_exists(repo, *branch)) return std::nullopt;
  auto upstream = branch_upstream_ref(repo, *branch);
  if (!upstream) return std::nullopt;
  auto oid = reference_commit_id(repo, *upstream);
  if (!oid) return std::nullopt;
  return oid_hex(*oid);
}

uint64_t file_stats_fingerprint(const std::vector<qz_git_types::CommitFile>& files) {
  util::SipHasher13 h;
  for (const auto& f : files) {
    h.write_path(f.file);
    h.write_u64(static_cast<uint64_t>(f.status));
    h.write_u64(f.additions);
    h.write_u64(f.deletions);
  }
  return h.finish();
}

}  // namespace qz_git
