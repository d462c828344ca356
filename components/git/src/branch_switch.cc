#include "git/branch_switch.h"

#include <algorithm>
#include <map>

#include "git/branch_name.h"
#include "git/process.h"
#include "git/repo.h"
#include "git2_util.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCheckoutPrefix = "checkout: moving from ";

util::Result<Git2Ptr<git_repository>> open_with(const fs::path& path, std::string context) {
  ensure_libgit2();
  git_repository* repo = nullptr;
  int rc = git_repository_open_ext(&repo, path.c_str(), GIT_REPOSITORY_OPEN_CROSS_FS, nullptr);
  if (rc < 0) return util::fail(lib_error(rc, std::move(context)));
  return Git2Ptr<git_repository>(repo);
}

}  // namespace

util::Result<void> checkout_branch(const fs::path& worktree_path, const std::string& branch) {
  auto repo = QZ_TRY(open_with(worktree_path, "opening repo for checkout"));
  git_reference* found = nullptr;
  int rc = git_branch_lookup(&found, repo.get(), branch.c_str(), GIT_BRANCH_LOCAL);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("local branch '{}' not found", branch)));
  Git2Ptr<git_reference> ref(found);
  std::string full = git_reference_name(found);
  if (!util::utf8::is_valid(full)) return util::fail("branch '{}' reference has invalid name", branch);
  git_object* tree = nullptr;
  rc = git_reference_peel(&tree, found, GIT_OBJECT_TREE);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("branch '{}' has no tree", branch)));
  Git2Ptr<git_object> owned_tree(tree);
  git_checkout_options opts = GIT_CHECKOUT_OPTIONS_INIT;
  opts.checkout_strategy = GIT_CHECKOUT_SAFE;
  rc = git_checkout_tree(repo.get(), tree, &opts);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("checking out tree for '{}'", branch)));

  std::string previous = "unknown";
  git_reference* head = nullptr;
  if (git_repository_head(&head, repo.get()) == 0) {
    const char* name = git_reference_shorthand(head);
    if (name && util::utf8::is_valid(name)) previous = name;
    git_reference_free(head);
  }
  std::string message = fmt::format("checkout: moving from {} to {}", previous, branch);
  git_reference* moved = nullptr;
  rc = git_reference_symbolic_create(&moved, repo.get(), "HEAD", full.c_str(), 1, message.c_str());
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("setting HEAD to '{}'", branch)));
  git_reference_free(moved);
  return {};
}

util::Result<bool> working_tree_is_clean(const fs::path& worktree_path) {
  auto repo = QZ_TRY(open_with(worktree_path, "opening repo for cleanliness check"));
  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
  git_status_list* list = nullptr;
  int rc = git_status_list_new(&list, repo.get(), &opts);
  if (rc < 0) return util::fail(lib_error(rc, "querying repo statuses"));
  size_t n = git_status_list_entrycount(list);
  git_status_list_free(list);
  return n == 0;
}

util::Result<std::vector<LocalBranch>> list_local_branches(const fs::path& worktree_path) {
  auto repo = QZ_TRY(open_with(worktree_path, "opening repo for branch list"));
  git_branch_iterator* it = nullptr;
  int rc = git_branch_iterator_new(&it, repo.get(), GIT_BRANCH_LOCAL);
  if (rc < 0) return util::fail(lib_error(rc, "listing local branches"));
  Git2Ptr<git_branch_iterator> owned_it(it);
  std::vector<LocalBranch> branches;
  git_reference* ref = nullptr;
  git_branch_t type;
  while ((rc = git_branch_next(&ref, &type, it)) == 0) {
    Git2Ptr<git_reference> owned(ref);
    const char* name = nullptr;
    if (int err = git_branch_name(&name, ref); err < 0) return util::fail(lib_error(err, "reading local branch name"));
    if (!util::utf8::is_valid(name)) return util::fail("local branch name is not valid UTF-8");
    branches.push_back({name, std::nullopt});
  }
  if (rc != GIT_ITEROVER) return util::fail(lib_error(rc, "iterating local branches"));

  std::map<std::string, int64_t> checked_out_at;
  git_reflog* reflog = nullptr;
  if (git_reflog_read(&reflog, repo.get(), "HEAD") == 0) {
    Git2Ptr<git_reflog> owned(reflog);
    size_t n = git_reflog_entrycount(reflog);
    for (size_t i = 0; i < n; ++i) {  // newest first
      const git_reflog_entry* e = git_reflog_entry_byindex(reflog, i);
      const char* raw = git_reflog_entry_message(e);
      if (!raw || !util::utf8::is_valid(raw)) continue;
      std::string_view msg(raw);
      if (msg.size() < kCheckoutPrefix.size() || !msg.starts_with(kCheckoutPrefix)) continue;
      size_t to = msg.rfind(" to ");
      if (to == std::string_view::npos || to < kCheckoutPrefix.size()) continue;
      const git_signature* who = git_reflog_entry_committer(e);
      if (!who || who->when.time < 0) continue;
      std::string target(util::utf8::trim_whitespace(msg.substr(to + 4)));
      checked_out_at.try_emplace(target, who->when.time);
    }
  }
  for (auto& b : branches) {
    if (auto it2 = checked_out_at.find(b.name); it2 != checked_out_at.end()) {
      b.last_checkout = WallTime(std::chrono::seconds(it2->second));
    }
  }
  std::stable_sort(branches.begin(), branches.end(), [](const LocalBranch& a, const LocalBranch& b) {
    if (a.last_checkout.has_value() != b.last_checkout.has_value()) return !a.last_checkout.has_value();
    if (!a.last_checkout) return a.name < b.name;
    return *a.last_checkout > *b.last_checkout;
  });
  return branches;
}

util::Result<bool> target_branch_exists(const fs::path& repo_path, const std::string& branch) {
  auto repo = QZ_TRY(GitRepo::open(repo_path));
  return repo.resolve_branch_commit(branch).has_value();
}

util::Result<void> create_branch_from_branch(const fs::path& repo_path, const std::string& new_branch,
                                             const std::string& source_branch) {
  auto repo = QZ_TRY(GitRepo::open(repo_path));
  if (repo.resolve_branch_commit(new_branch)) {
    return util::fail("branch '{}' already exists locally or on origin", new_branch);
  }
  std::string canonical(canonical_branch_name(source_branch));
  git_oid start;
  git_reference* local = nullptr;
  if (git_branch_lookup(&local, repo.raw(), canonical.c_str(), GIT_BRANCH_LOCAL) == 0) {
    Git2Ptr<git_reference> owned(local);
    git_object* commit = nullptr;
    int rc = git_reference_peel(&commit, local, GIT_OBJECT_COMMIT);
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to resolve local source branch '{}'", canonical)));
    start = *git_object_id(commit);
    git_object_free(commit);
  } else {
    auto resolved = repo.resolve_branch_commit(source_branch);
    if (!resolved) {
      return util::fail(std::move(resolved.error())
                            .context(fmt::format("source branch '{}' not found locally or on origin", source_branch)));
    }
    start = *resolved;
  }
  git_commit* commit = nullptr;
  int rc = git_commit_lookup(&commit, repo.raw(), &start);
  if (rc < 0) {
    return util::fail(lib_error(rc, fmt::format("failed to create branch '{}' from '{}'", new_branch, source_branch)));
  }
  Git2Ptr<git_commit> owned(commit);
  git_reference* created = nullptr;
  rc = git_branch_create(&created, repo.raw(), new_branch.c_str(), commit, 0);
  if (rc < 0) {
    return util::fail(lib_error(rc, fmt::format("failed to create branch '{}' from '{}'", new_branch, source_branch)));
  }
  git_reference_free(created);
  return {};
}

util::Result<void> push_named_branch(const fs::path& repo_path, const std::string& branch) {
  std::string spec = fmt::format("refs/heads/{0}:refs/heads/{0}", branch);
  auto out = run_noninteractive_command_with_timeout("git", {"push", "-u", "--end-of-options", "origin", spec}, repo_path,
                                                     30, "git push");
  if (!out) {
    return util::fail(std::move(out.error()).context(fmt::format("failed to run git push in {}", repo_path.string())));
  }
  if (!out->status.success()) return util::fail("git push failed: {}", decode_trimmed(out->stderr_text));
  return {};
}

util::Result<std::vector<std::string>> target_branch_source_options(const fs::path& repo_path) {
  auto repo = QZ_TRY(GitRepo::open(repo_path));
  std::vector<std::string> names;
  for (const auto& b : QZ_TRY(repo.list_branches())) names.push_back(b.name);
  for (const auto& b : QZ_TRY(repo.list_remote_branches())) names.push_back(b.name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (auto base = repo.default_base_branch_name()) {
    if (auto it = std::find(names.begin(), names.end(), *base); it != names.end()) {
      std::rotate(names.begin(), it, it + 1);
    }
  }
  return names;
}

}  // namespace qz_git
