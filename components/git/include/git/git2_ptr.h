#pragma once
// Owning handles for libgit2 objects: `Git2Ptr<git_tree>` frees the tree
// when it goes out of scope, so early returns never leak.

#include <git2.h>

#include <memory>

namespace qz_git {

template <class T>
struct Git2Deleter;
#define QZ_GIT2_DELETER(type, fn) \
  template <>                     \
  struct Git2Deleter<type> {      \
    void operator()(type* p) const { fn(p); } \
  }
QZ_GIT2_DELETER(git_repository, git_repository_free);
QZ_GIT2_DELETER(git_reference, git_reference_free);
QZ_GIT2_DELETER(git_object, git_object_free);
QZ_GIT2_DELETER(git_commit, git_commit_free);
QZ_GIT2_DELETER(git_tree, git_tree_free);
QZ_GIT2_DELETER(git_tree_entry, git_tree_entry_free);
QZ_GIT2_DELETER(git_blob, git_blob_free);
QZ_GIT2_DELETER(git_index, git_index_free);
QZ_GIT2_DELETER(git_diff, git_diff_free);
QZ_GIT2_DELETER(git_diff_stats, git_diff_stats_free);
QZ_GIT2_DELETER(git_patch, git_patch_free);
QZ_GIT2_DELETER(git_status_list, git_status_list_free);
QZ_GIT2_DELETER(git_revwalk, git_revwalk_free);
QZ_GIT2_DELETER(git_branch_iterator, git_branch_iterator_free);
QZ_GIT2_DELETER(git_worktree, git_worktree_free);
QZ_GIT2_DELETER(git_reflog, git_reflog_free);
QZ_GIT2_DELETER(git_config, git_config_free);
QZ_GIT2_DELETER(git_remote, git_remote_free);
QZ_GIT2_DELETER(git_signature, git_signature_free);
QZ_GIT2_DELETER(git_config_iterator, git_config_iterator_free);
#undef QZ_GIT2_DELETER

template <class T>
using Git2Ptr = std::unique_ptr<T, Git2Deleter<T>>;

}  // namespace qz_git
