#include "git/fast_forward.h"

#include "git2_util.h"
#include "util/utf8.h"

namespace qz_git {
namespace {

util::Result<void> checkout(git_repository* repo, git_tree* target, git_tree* baseline) {
  git_checkout_options opts = GIT_CHECKOUT_OPTIONS_INIT;
  opts.checkout_strategy = GIT_CHECKOUT_SAFE;
  opts.baseline = baseline;
  return check(git_checkout_tree(repo, reinterpret_cast<git_object*>(target), &opts));
}

Git2Ptr<git_tree> tree_of(git_repository* repo, const git_oid& commit_id) {
  git_commit* commit = nullptr;
  if (git_commit_lookup(&commit, repo, &commit_id) < 0) return nullptr;
  Git2Ptr<git_commit> owned(commit);
  git_tree* tree = nullptr;
  if (git_commit_tree(&tree, commit) < 0) return nullptr;
  return Git2Ptr<git_tree>(tree);
}

}  // namespace

util::Result<bool> fast_forward_if_clean_from(const std::filesystem::path& path,
                                              const std::optional<std::string>& upstream) {
  ensure_libgit2();
  git_repository* raw = nullptr;
  int rc = git_repository_open_ext(&raw, path.c_str(), GIT_REPOSITORY_OPEN_CROSS_FS, nullptr);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("ff: failed to open repo at {}", path.string())));
  Git2Ptr<git_repository> repo(raw);

  git_reference* head = nullptr;
  if (git_repository_head(&head, raw) < 0) return false;
  Git2Ptr<git_reference> owned_head(head);
  const char* short_name = git_reference_shorthand(head);
  if (!git_reference_is_branch(head) || !short_name || !util::utf8::is_valid(short_name)) return false;
  std::string branch = short_name;
  std::string upstream_name = upstream.value_or(branch);

  auto remote = find_reference(raw, "refs/remotes/origin/" + upstream_name);
  if (!remote) return false;
  const git_oid* remote_target = git_reference_target(remote.get());
  if (!remote_target) return util::fail("upstream ref has no target");
  const git_oid* head_target = git_reference_target(head);
  if (!head_target) return util::fail("HEAD has no target");
  git_oid old_head = *head_target, new_head = *remote_target;
  if (git_oid_equal(&old_head, &new_head)) return false;
  rc = git_graph_descendant_of(raw, &new_head, &old_head);
  if (rc < 0) return util::fail(lib_error(rc));
  if (rc == 0) return false;

  git_status_options sopts = GIT_STATUS_OPTIONS_INIT;
  sopts.flags = GIT_STATUS_OPT_EXCLUDE_SUBMODULES;  // tracked files only: no untracked, no ignored
  git_status_list* list = nullptr;
  QZ_TRY(check(git_status_list_new(&list, raw, &sopts)));
  size_t changes = git_status_list_entrycount(list);
  git_status_list_free(list);
  if (changes > 0) return false;

  auto new_tree = tree_of(raw, new_head);
  auto old_tree = tree_of(raw, old_head);
  if (!new_tree || !old_tree) return util::fail(lib_error(-1));
  if (auto done = checkout(raw, new_tree.get(), old_tree.get()); !done) {
    fmt::print(stderr, "ff: checkout failed for {}: {}\n", path.string(), done.error().to_string());
    return false;
  }

  // The work tree is at the upstream now; if the branch cannot follow, the
  // files go back so that branch, index and work tree agree again.
  auto move_branch = [&]() -> util::Result<void> {
    std::string ref_name = "refs/heads/" + branch;
    std::string log = fmt::format("fast-forward {} to origin/{}", branch, upstream_name);
    git_reference* moved = nullptr;
    QZ_TRY(check(git_reference_create_matching(&moved, raw, ref_name.c_str(), &new_head, 1, &old_head, log.c_str())));
    git_reference_free(moved);
    return check(git_repository_set_head(raw, ref_name.c_str()));
  };
  if (auto moved = move_branch(); !moved) {
    if (auto undone = checkout(raw, old_tree.get(), new_tree.get()); !undone) {
      fmt::print(stderr, "ff: failed to restore the work tree of {}: {}\n", path.string(), undone.error().to_string());
    }
    return util::fail(std::move(moved.error()));
  }
  return true;
}

}  // namespace qz_git
