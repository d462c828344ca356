#include "git/forge_remote.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "config_util.h"
#include "git2_util.h"
#include "util/utf8.h"

namespace qz_git {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

std::optional<ForgeKind> classify_host(const std::string& host) {
  if (host == "github.com" || host.ends_with(".github.com") || host.find("github") != std::string::npos) {
    return ForgeKind::GitHub;
  }
  if (host == "gitlab.com" || host.find("gitlab") != std::string::npos) return ForgeKind::GitLab;
  return std::nullopt;
}

}  // namespace

std::string remote_url_host(std::string_view url) {
  std::string_view rest = url;
  size_t scheme = rest.find("://");
  if (scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (rest.starts_with('[')) return lower(rest.substr(1, rest.find(']') - 1));
    return lower(rest.substr(0, rest.find(':')));
  }
  // scp-like: [user@]host:path, but not a local path.
  size_t colon = rest.find(':');
  if (colon == std::string_view::npos || rest.find('/') < colon) return {};
  rest = rest.substr(0, colon);
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  return lower(rest);
}

std::expected<ForgeRemote, ForgeRemoteError> detect_named_forge_remote(const std::filesystem::path& repo_path) {
  using K = ForgeRemoteErrorKind;
  auto repo = open_repo_plain(repo_path);
  auto list_error = [&](util::Error e) {
    return std::unexpected(ForgeRemoteError(K::Failed, std::move(e).context(
                                                           fmt::format("failed to list remotes for {}", repo_path.string()))));
  };
  if (!repo) return list_error(repo.error());
  std::vector<std::string> order = configured_remote_names(repo->get());
  if (order.empty()) return std::unexpected(ForgeRemoteError(K::Unavailable, "no git remotes configured"));
  std::sort(order.begin(), order.end());
  if (auto it = std::find(order.begin(), order.end(), "origin"); it != order.end()) std::rotate(order.begin(), it, it + 1);

  std::optional<std::pair<std::string, std::string>> unsupported;
  for (const auto& name : order) {
    auto url = remote_fetch_url(repo->get(), name);
    if (!url || url->empty()) continue;
    std::string host = remote_url_host(*url);
    if (auto kind = classify_host(host)) return ForgeRemote{name, *kind};
    if (!unsupported) unsupported.emplace(name, host.empty() ? *url : host);
  }
  if (unsupported) {
    return std::unexpected(ForgeRemoteError(
        K::Unsupported, fmt::format("remote '{}' is on {}, which is neither GitHub nor GitLab", unsupported->first,
                                    util::utf8::to_valid(unsupported->second))));
  }
  return std::unexpected(ForgeRemoteError(K::Unavailable, "no origin remote"));
}

}  // namespace qz_git
