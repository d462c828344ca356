// Whether a branch name is free: git cannot store two branches where one
// name is the other followed by "/", and a name taken locally or on any
// remote is taken.

#include "git/worktree_ops.h"
#include "git2_util.h"
#include "util/utf8.h"

namespace qz_git {
namespace {

// Calls `fn(short name)` for each branch of `type` until it returns true.
template <class Fn>
bool any_branch(git_repository* repo, git_branch_t type, Fn&& fn) {
  git_branch_iterator* it = nullptr;
  if (git_branch_iterator_new(&it, repo, type) < 0) return false;
  Git2Ptr<git_branch_iterator> owned(it);
  git_reference* ref = nullptr;
  git_branch_t got;
  int rc;
  while ((rc = git_branch_next(&ref, &got, it)) != GIT_ITEROVER) {
    if (rc < 0) continue;
    Git2Ptr<git_reference> owned_ref(ref);
    const char* name = nullptr;
    if (git_branch_name(&name, ref) < 0 || !name || !util::utf8::is_valid(name)) continue;
    if (fn(std::string_view(name))) return true;
  }
  return false;
}

}  // namespace

std::optional<NamespaceConflict> local_branch_namespace_conflict(git_repository* repo, std::string_view name) {
  std::string_view trimmed = util::utf8::trim_whitespace(name);
  if (trimmed.empty()) return std::nullopt;
  std::optional<NamespaceConflict> found;
  any_branch(repo, GIT_BRANCH_LOCAL, [&](std::string_view existing) {
    if (existing == trimmed) return false;
    if (existing.size() < trimmed.size() && trimmed.starts_with(existing) && trimmed[existing.size()] == '/') {
      found = NamespaceConflict{std::string(existing), false};
    } else if (existing.size() > trimmed.size() && existing.starts_with(trimmed) && existing[trimmed.size()] == '/') {
      found = NamespaceConflict{std::string(existing), true};
    }
    return found.has_value();
  });
  return found;
}

std::string branch_namespace_conflict_message(std::string_view name, std::string_view existing_branch,
                                              bool existing_is_nested) {
  return fmt::format(
      "branch '{}' conflicts with existing local branch '{}' because Git cannot store refs when one name is a {} the "
      "other",
      name, existing_branch, existing_is_nested ? "nested under" : "prefix of");
}

bool branch_exists_locally_or_remotely(git_repository* repo, std::string_view name) {
  if (local_branch_exists(repo, std::string(name))) return true;
  return any_branch(repo, GIT_BRANCH_REMOTE, [&](std::string_view remote) {
    size_t slash = remote.find('/');
    return slash != std::string_view::npos && remote.substr(slash + 1) == name;
  });
}

}  // namespace qz_git
