#include "config_util.h"

#include <algorithm>

#include "git2_util.h"

namespace qz_git {
namespace {

Git2Ptr<git_config> snapshot(git_repository* repo) {
  git_config* cfg = nullptr;
  if (git_repository_config_snapshot(&cfg, repo) < 0) return nullptr;
  return Git2Ptr<git_config>(cfg);
}

// Calls fn(name, value) for every entry (names are lower-cased by libgit2
// except for the subsection part).
template <class Fn>
void for_each_entry(git_config* cfg, Fn&& fn) {
  git_config_iterator* it = nullptr;
  if (git_config_iterator_new(&it, cfg) < 0) return;
  Git2Ptr<git_config_iterator> owned(it);
  git_config_entry* entry = nullptr;
  while (git_config_next(&entry, it) == 0) fn(std::string_view(entry->name), std::string_view(entry->value ? entry->value : ""));
}

std::optional<std::string> get_string(git_config* cfg, const std::string& name) {
  BufGuard buf;
  if (git_config_get_string_buf(&buf.buf, cfg, name.c_str()) < 0) return std::nullopt;
  return std::string(buf.view());
}

// "remote.<name>.<key>" -> name, when key matches.
std::optional<std::string_view> subsection(std::string_view entry, std::string_view section, std::string_view key) {
  if (!entry.starts_with(section) || entry.size() <= section.size() + key.size() + 2) return std::nullopt;
  if (entry[section.size()] != '.') return std::nullopt;
  size_t last = entry.rfind('.');
  if (last <= section.size() || entry.substr(last + 1) != key) return std::nullopt;
  return entry.substr(section.size() + 1, last - section.size() - 1);
}

}  // namespace

std::vector<std::string> configured_remote_names(git_repository* repo) {
  std::vector<std::string> names;
  auto cfg = snapshot(repo);
  if (!cfg) return names;
  for_each_entry(cfg.get(), [&](std::string_view name, std::string_view) {
    auto remote = subsection(name, "remote", "url");
    if (remote && std::find(names.begin(), names.end(), *remote) == names.end()) names.emplace_back(*remote);
  });
  return names;
}

bool remote_configured(git_repository* repo, const std::string& name) {
  auto names = configured_remote_names(repo);
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::string> remote_fetch_url(git_repository* repo, const std::string& name) {
  auto cfg = snapshot(repo);
  if (!cfg) return std::nullopt;
  auto url = get_string(cfg.get(), "remote." + name + ".url");
  if (!url) return std::nullopt;
  std::string best_base, best_prefix;
  for_each_entry(cfg.get(), [&](std::string_view entry, std::string_view value) {
    auto base = subsection(entry, "url", "insteadof");
    if (base && url->starts_with(value) && value.size() > best_prefix.size()) {
      best_base = std::string(*base);
      best_prefix = std::string(value);
    }
  });
  if (best_prefix.empty()) return url;
  return best_base + url->substr(best_prefix.size());
}

std::optional<std::string> branch_upstream_ref(git_repository* repo, const std::string& branch) {
  auto cfg = snapshot(repo);
  if (!cfg) return std::nullopt;
  auto remote = get_string(cfg.get(), "branch." + branch + ".remote");
  auto merge = get_string(cfg.get(), "branch." + branch + ".merge");
  if (!remote || !merge || remote->empty() || merge->empty()) return std::nullopt;
  if (*remote == ".") return merge;
  std::string key = "remote." + *remote + ".fetch";
  git_config_iterator* it = nullptr;
  if (git_config_multivar_iterator_new(&it, cfg.get(), key.c_str(), nullptr) < 0) return std::nullopt;
  Git2Ptr<git_config_iterator> owned(it);
  git_config_entry* entry = nullptr;
  while (git_config_next(&entry, it) == 0) {
    git_refspec* spec = nullptr;
    if (git_refspec_parse(&spec, entry->value, 1) < 0) continue;
    std::optional<std::string> mapped;
    if (git_refspec_src_matches(spec, merge->c_str())) {
      BufGuard out;
      if (git_refspec_transform(&out.buf, spec, merge->c_str()) == 0) mapped = std::string(out.view());
    }
    git_refspec_free(spec);
    if (mapped) return mapped;
  }
  return std::nullopt;
}

util::Result<void> set_branch_upstream(git_repository* repo, const std::string& branch, const std::string& remote,
                                       const std::string& remote_branch) {
  git_config* cfg = nullptr;
  QZ_TRY(check(git_repository_config(&cfg, repo)));
  Git2Ptr<git_config> owned(cfg);
  QZ_TRY(check(git_config_set_string(cfg, ("branch." + branch + ".remote").c_str(), remote.c_str())));
  QZ_TRY(check(git_config_set_string(cfg, ("branch." + branch + ".merge").c_str(), ("refs/heads/" + remote_branch).c_str())));
  return {};
}

util::Result<void> delete_branch_ref(git_repository* repo, git_reference* branch) {
  int checked_out = git_branch_is_checked_out(branch);
  if (checked_out < 0) return util::fail(lib_error(checked_out));
  const char* short_name = nullptr;
  QZ_TRY(check(git_branch_name(&short_name, branch)));
  std::string name = short_name;
  if (checked_out) return util::fail("cannot delete branch '{}' as it is checked out in a worktree", name);
  QZ_TRY(check(git_reference_delete(branch)));
  git_config* cfg = nullptr;
  if (git_repository_config(&cfg, repo) < 0) return {};
  Git2Ptr<git_config> owned(cfg);
  std::vector<std::string> keys;
  auto snap = snapshot(repo);
  if (snap) {
    std::string prefix = "branch." + name + ".";
    for_each_entry(snap.get(), [&](std::string_view key, std::string_view) {
      if (key.starts_with(prefix) && key.find('.', prefix.size()) == std::string_view::npos) keys.emplace_back(key);
    });
  }
  for (const auto& key : keys) (void)git_config_delete_multivar(cfg, key.c_str(), ".*");
  return {};
}

std::vector<std::string> configured_filter_drivers(git_repository* repo) {
  std::vector<std::string> drivers;
  auto cfg = snapshot(repo);
  if (!cfg) return drivers;
  for_each_entry(cfg.get(), [&](std::string_view name, std::string_view) {
    for (std::string_view key : {"smudge", "process"}) {
      auto driver = subsection(name, "filter", key);
      if (driver && std::find(drivers.begin(), drivers.end(), *driver) == drivers.end()) drivers.emplace_back(*driver);
    }
  });
  return drivers;
}

}  // namespace qz_git
