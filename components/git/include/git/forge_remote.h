#pragma once
// Which remote of a repository points at a supported forge (GitHub or
// GitLab), judged by its URL after the repository's insteadOf rewrites.
// origin is looked at first, then the other remotes in name order.

#include <filesystem>
#include <string>

#include "util/error.h"

namespace qz_git {

enum class ForgeKind { GitHub, GitLab };

struct ForgeRemote {
  std::string name;
  ForgeKind kind = ForgeKind::GitHub;
  bool operator==(const ForgeRemote&) const = default;
};

enum class ForgeRemoteErrorKind {
  Unavailable,  // "no git remotes configured" / "no origin remote"
  Unsupported,  // only hosts that are neither GitHub nor GitLab
  Failed,       // the repository or a remote could not be read
};
using ForgeRemoteError = util::TypedError<ForgeRemoteErrorKind>;

std::expected<ForgeRemote, ForgeRemoteError> detect_named_forge_remote(const std::filesystem::path& repo_path);

// The host of a remote URL (https://, ssh://, git://, or scp-like
// user@host:path); empty when there is none.
std::string remote_url_host(std::string_view url);

}  // namespace qz_git
