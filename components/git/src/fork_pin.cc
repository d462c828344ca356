// The fork point recorded per worktree, in its own git directory.

#include <cstdio>

#include "git/repo.h"
#include "git2_util.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/utf8.h"

namespace qz_git {
namespace {

constexpr const char* kPinFile = "quorvex-fork-pin";

bool is_hex(std::string_view text) {
  return !text.empty() && text.size() <= 64 &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::optional<git_oid> head_commit_id(git_repository* repo) {
  auto commit = head_commit(repo);
  if (!commit) return std::nullopt;
  return *git_commit_id(commit.get());
}

bool commit_exists(git_repository* repo, const git_oid& id) {
  git_commit* commit = nullptr;
  if (git_commit_lookup(&commit, repo, &id) < 0) return false;
  git_commit_free(commit);
  return true;
}

// HEAD differs from the fork and descends from it.
bool head_builds_on(git_repository* repo, const git_oid& head, const git_oid& fork) {
  return !git_oid_equal(&head, &fork) && git_graph_descendant_of(repo, &head, &fork) == 1;
}

}  // namespace

std::filesystem::path GitRepo::fork_pin_path() const { return git_dir() / kPinFile; }

std::optional<ForkPinRecord> GitRepo::load_fork_pin_record() const {
  auto text = util::fs::read_to_string(fork_pin_path());
  if (!text) return std::nullopt;
  auto json = util::json::parse(util::utf8::trim_whitespace(*text));
  if (!json || !json->is_object()) return std::nullopt;
  auto text_field = [&](const char* key) -> std::optional<std::string> {
    auto it = json->find(key);
    if (it == json->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto current = text_field("current_branch"), base = text_field("base_branch"), fork = text_field("fork_oid");
  if (!current || !base || !fork) return std::nullopt;
  ForkPinRecord record{*current, *base, *fork, std::nullopt};
  if (auto it = json->find("head_oid"); it != json->end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    record.head_oid = it->get<std::string>();
  }
  return record;
}

void GitRepo::save_fork_pin(const std::string& base_branch, std::string_view fork_hex) const {
  auto current = resolve_branch_name(*this);
  if (!current || *current == base_branch) return;
  std::string_view trimmed = util::utf8::trim_whitespace(fork_hex);
  if (!is_hex(trimmed)) return;
  auto fork = parse_oid(trimmed);
  if (!fork || !commit_exists(repo_, *fork)) return;
  auto head = head_commit_id(repo_);
  if (!head || !head_builds_on(repo_, *head, *fork)) return;

  ForkPinRecord record{*current, base_branch, oid_hex(*fork), oid_hex(*head)};
  if (load_fork_pin_record() == record) return;
  util::Json json = util::Json::object();
  json["current_branch"] = record.current_branch;
  json["base_branch"] = record.base_branch;
  json["fork_oid"] = record.fork_oid;
  json["head_oid"] = *record.head_oid;
  std::filesystem::path path = fork_pin_path();
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  if (!util::fs::write_atomic(tmp, util::json::to_compact(json))) return;
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
}

std::optional<std::string> GitRepo::load_fork_pin_oid(const std::string& base_branch) const {
  auto current = resolve_branch_name(*this);
  if (!current || *current == base_branch) return std::nullopt;
  auto record = load_fork_pin_record();
  if (!record || record->base_branch != base_branch) return std::nullopt;
  auto fork = parse_oid(record->fork_oid);
  auto head = head_commit_id(repo_);
  if (!fork || !head || !commit_exists(repo_, *fork) || !head_builds_on(repo_, *head, *fork)) return std::nullopt;
  if (record->current_branch == *current) return oid_hex(*fork);
  // The branch was renamed or switched since: honour the pin only while HEAD
  // has not moved and the base branch already contains it.
  if (!record->head_oid || *record->head_oid != oid_hex(*head)) return std::nullopt;
  auto base = resolve_branch_commit(base_branch);
  if (!base) return std::nullopt;
  git_oid merge_base;
  if (git_merge_base(&merge_base, repo_, &*head, &*base) < 0 || !git_oid_equal(&merge_base, &*head)) return std::nullopt;
  return oid_hex(*fork);
}

}  // namespace qz_git
