// Commit logs against a base, the fork point that bounds them, single-commit
// diffs, branch lists and file contents at a revision.

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

#include "capped_text.h"
#include "git/diff.h"
#include "git/repo.h"
#include "git2_util.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_git {
using qz_git_types::BranchInfo;
using qz_git_types::CommitEntry;
using qz_git_types::CommitFile;
using qz_git_types::DiffFileStatus;

namespace {

constexpr size_t kCommitCacheLimit = 4096;

// Commit ids always name the same commit, so entries never go stale; the
// whole map is dropped when it reaches its bound.
struct CommitEntryCache {
  std::mutex mutex;
  std::unordered_map<std::string, CommitEntry> entries;
};
CommitEntryCache& commit_entry_cache() {
  static CommitEntryCache cache;
  return cache;
}

DiffFileStatus log_status(git_delta_t s) {
  switch (s) {
    case GIT_DELTA_ADDED: return DiffFileStatus::Added;
    case GIT_DELTA_DELETED: return DiffFileStatus::Deleted;
    case GIT_DELTA_RENAMED: return DiffFileStatus::Renamed;
    default: return DiffFileStatus::Modified;
  }
}

std::string summary_of(git_commit* commit) {
  const char* s = git_commit_summary(commit);
  return s && util::utf8::is_valid(s) ? s : "";
}

// The first parent's tree, or nothing (the empty tree) for a root commit.
Git2Ptr<git_tree> parent_tree(git_commit* commit) {
  if (git_commit_parentcount(commit) == 0) return nullptr;
  git_commit* parent = nullptr;
  if (git_commit_parent(&parent, commit, 0) < 0) return nullptr;
  Git2Ptr<git_commit> owned(parent);
  git_tree* tree = nullptr;
  if (git_commit_tree(&tree, parent) < 0) return nullptr;
  return Git2Ptr<git_tree>(tree);
}

util::Result<CommitEntry> build_entry(git_repository* repo, const git_oid& id) {
  git_commit* commit = nullptr;
  QZ_TRY(check(git_commit_lookup(&commit, repo, &id)));
  Git2Ptr<git_commit> owned(commit);
  CommitEntry entry{oid_hex(id), summary_of(commit), {}};
  git_tree* tree = nullptr;
  QZ_TRY(check(git_commit_tree(&tree, commit)));
  Git2Ptr<git_tree> owned_tree(tree);
  auto parent = parent_tree(commit);
  git_diff* diff = nullptr;
  QZ_TRY(check(git_diff_tree_to_tree(&diff, repo, parent.get(), tree, nullptr)));
  Git2Ptr<git_diff> owned_diff(diff);
  size_t n = git_diff_num_deltas(diff);
  for (size_t i = 0; i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff, i);
    const char* path = d->new_file.path ? d->new_file.path : d->old_file.path;
    if (!path) continue;
    CommitFile file{path, log_status(d->status), 0, 0};
    git_patch* patch = nullptr;
    if (git_patch_from_diff(&patch, diff, i) == 0 && patch) {
      size_t a = 0, r = 0;
      if (git_patch_line_stats(nullptr, &a, &r, patch) == 0) {
        file.additions = a;
        file.deletions = r;
      }
      git_patch_free(patch);
    }
    entry.files.push_back(std::move(file));
  }
  return entry;
}

util::Result<git_oid> head_commit_oid(git_repository* repo) {
  auto commit = head_commit(repo);
  if (!commit) {
    git_reference* head = nullptr;
    int rc = git_repository_head(&head, repo);
    if (rc < 0) return util::fail(lib_error(rc, "failed to get HEAD commit"));
    git_reference_free(head);
    return util::fail("failed to get HEAD commit");
  }
  return *git_commit_id(commit.get());
}

util::Result<std::optional<std::string>> blob_text(git_repository* repo, const git_oid& id, const std::string& path) {
  git_blob* blob = nullptr;
  int rc = git_blob_lookup(&blob, repo, &id);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to read blob for '{}'", path)));
  Git2Ptr<git_blob> owned(blob);
  std::string_view bytes(static_cast<const char*>(git_blob_rawcontent(blob)), static_cast<size_t>(git_blob_rawsize(blob)));
  return bytes_to_capped_text(bytes);
}

}  // namespace

util::Result<std::vector<CommitEntry>> GitRepo::log_commits_hiding(const git_oid& start, const git_oid& hidden) const {
  git_revwalk* walk = nullptr;
  QZ_TRY(check(git_revwalk_new(&walk, repo_)));
  Git2Ptr<git_revwalk> owned(walk);
  QZ_TRY(check(git_revwalk_push(walk, &start)));
  QZ_TRY(check(git_revwalk_hide(walk, &hidden)));
  QZ_TRY(check(git_revwalk_sorting(walk, GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME)));

  std::vector<CommitEntry> out;
  auto& cache = commit_entry_cache();
  git_oid id;
  int rc;
  while ((rc = git_revwalk_next(&id, walk)) == 0) {
    std::string key = oid_hex(id);
    {
      std::lock_guard lock(cache.mutex);
      if (auto it = cache.entries.find(key); it != cache.entries.end()) {
        out.push_back(it->second);
        continue;
      }
    }
    CommitEntry entry = QZ_TRY(build_entry(repo_, id));
    {
      std::lock_guard lock(cache.mutex);
      if (cache.entries.size() >= kCommitCacheLimit) {
        QZ_LOG_TARGET(util::log::Level::Info, "qz_git::diff", "[rr-cpu] git.commit_entry_cache.clear size={}",
                      cache.entries.size());
        cache.entries.clear();
      }
      cache.entries.insert_or_assign(key, entry);
    }
    out.push_back(std::move(entry));
  }
  if (rc != GIT_ITEROVER) return util::fail(lib_error(rc));
  return out;
}

util::Result<std::vector<CommitEntry>> GitRepo::log_commits_against_oid(const git_oid& hidden) const {
  git_oid head = QZ_TRY(head_commit_oid(repo_));
  return log_commits_hiding(head, hidden);
}

util::Result<std::vector<CommitEntry>> GitRepo::log_commits_against_branch(const std::string& branch) const {
  git_oid base = QZ_TRY_CONTEXT(resolve_branch_commit(branch), "branch '{}' not found (local or origin)", branch);
  git_oid head = QZ_TRY(head_commit_oid(repo_));
  git_oid merge_base;
  int rc = git_merge_base(&merge_base, repo_, &head, &base);
  if (rc < 0) return util::fail(lib_error(rc, "failed to find merge base"));
  return log_commits_hiding(head, base);
}

std::optional<ForkPoint> GitRepo::effective_fork_oid(const std::string& branch,
                                                     const std::optional<std::string>& pinned) const {
  auto head = head_commit_oid(repo_);
  auto base = resolve_branch_commit(branch);
  if (!head || !base) return std::nullopt;
  git_oid merge_base;
  if (git_merge_base(&merge_base, repo_, &*head, &*base) < 0) return std::nullopt;
  if (!git_oid_equal(&merge_base, &*head)) return ForkPoint{oid_hex(merge_base), ForkPoint::Origin::MergeBase};
  if (!pinned) return std::nullopt;
  auto pin = parse_oid(*pinned);
  if (!pin || git_oid_equal(&*pin, &*head)) return std::nullopt;
  git_commit* commit = nullptr;
  if (git_commit_lookup(&commit, repo_, &*pin) < 0) return std::nullopt;
  git_commit_free(commit);
  if (git_graph_descendant_of(repo_, &*head, &*pin) != 1) return std::nullopt;
  return ForkPoint{oid_hex(*pin), ForkPoint::Origin::Pinned};
}

util::Result<std::pair<std::string, std::vector<qz_git_types::DiffEntry>>> GitRepo::diff_single_commit(
    const std::string& hash) const {
  auto id = parse_oid(hash);
  if (!id || hash.size() != GIT_OID_HEXSZ) return util::fail("invalid commit hash: {}", hash);
  git_commit* commit = nullptr;
  int rc = git_commit_lookup(&commit, repo_, &*id);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("commit not found: {}", hash)));
  Git2Ptr<git_commit> owned(commit);
  std::string summary = summary_of(commit);
  git_tree* tree = nullptr;
  rc = git_commit_tree(&tree, commit);
  if (rc < 0) return util::fail(lib_error(rc, "failed to get commit tree"));
  Git2Ptr<git_tree> owned_tree(tree);
  auto parent = parent_tree(commit);
  git_diff* diff = nullptr;
  rc = git_diff_tree_to_tree(&diff, repo_, parent.get(), tree, nullptr);
  if (rc < 0) return util::fail(lib_error(rc, "failed to compute tree-to-tree diff"));
  Git2Ptr<git_diff> owned_diff(diff);
  return std::pair(std::move(summary), collect_diff_entries(diff, std::nullopt, false).entries);
}

util::Result<std::vector<BranchInfo>> GitRepo::list_branches() const {
  auto current = resolve_branch_name(*this);
  git_branch_iterator* it = nullptr;
  QZ_TRY(check(git_branch_iterator_new(&it, repo_, GIT_BRANCH_LOCAL)));
  Git2Ptr<git_branch_iterator> owned(it);
  std::vector<BranchInfo> out;
  git_reference* ref = nullptr;
  git_branch_t type;
  int rc;
  while ((rc = git_branch_next(&ref, &type, it)) == 0) {
    Git2Ptr<git_reference> owned_ref(ref);
    const char* name = nullptr;
    if (git_branch_name(&name, ref) < 0 || !name || !util::utf8::is_valid(name)) continue;
    out.push_back({name, current && *current == name, false});
  }
  if (rc != GIT_ITEROVER) return util::fail(lib_error(rc));
  std::stable_sort(out.begin(), out.end(), [](const BranchInfo& a, const BranchInfo& b) {
    bool pa = a.name == "main" || a.name == "master", pb = b.name == "main" || b.name == "master";
    if (pa != pb) return pa;
    return a.name < b.name;
  });
  return out;
}

util::Result<std::vector<BranchInfo>> GitRepo::list_remote_branches() const {
  std::set<std::string> local;
  {
    git_branch_iterator* it = nullptr;
    QZ_TRY(check(git_branch_iterator_new(&it, repo_, GIT_BRANCH_LOCAL)));
    Git2Ptr<git_branch_iterator> owned(it);
    git_reference* ref = nullptr;
    git_branch_t type;
    int rc;
    while ((rc = git_branch_next(&ref, &type, it)) != GIT_ITEROVER) {
      if (rc < 0) continue;
      Git2Ptr<git_reference> owned_ref(ref);
      const char* name = nullptr;
      if (git_branch_name(&name, ref) == 0 && name && util::utf8::is_valid(name)) local.insert(name);
    }
  }
  git_branch_iterator* it = nullptr;
  QZ_TRY(check(git_branch_iterator_new(&it, repo_, GIT_BRANCH_REMOTE)));
  Git2Ptr<git_branch_iterator> owned(it);
  std::vector<BranchInfo> out;
  git_reference* ref = nullptr;
  git_branch_t type;
  int rc;
  while ((rc = git_branch_next(&ref, &type, it)) == 0) {
    Git2Ptr<git_reference> owned_ref(ref);
    const char* name = nullptr;
    if (git_branch_name(&name, ref) < 0 || !name || !util::utf8::is_valid(name)) continue;
    std::string_view text(name);
    if (!text.starts_with("origin/") || text == "origin/HEAD") continue;
    std::string short_name(text.substr(7));
    if (local.contains(short_name)) continue;
    out.push_back({short_name, false, true});
  }
  if (rc != GIT_ITEROVER) return util::fail(lib_error(rc));
  std::sort(out.begin(), out.end(), [](const BranchInfo& a, const BranchInfo& b) { return a.name < b.name; });
  return out;
}

util::Result<std::optional<std::string>> GitRepo::read_file_at_ref_capped(const std::string& path,
                                                                          const std::string& ref) const {
  git_object* obj = nullptr;
  int rc = git_revparse_single(&obj, repo_, ref.c_str());
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to resolve ref '{}'", ref)));
  Git2Ptr<git_object> owned(obj);
  git_object* tree = nullptr;
  rc = git_object_peel(&tree, obj, GIT_OBJECT_TREE);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to peel '{}' to tree", ref)));
  Git2Ptr<git_object> owned_tree(tree);
  git_tree_entry* entry = nullptr;
  rc = git_tree_entry_bypath(&entry, reinterpret_cast<git_tree*>(tree), path.c_str());
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("file '{}' not found at ref '{}'", path, ref)));
  Git2Ptr<git_tree_entry> owned_entry(entry);
  if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB) {
    return util::fail(util::Error("not a file").context(fmt::format("failed to read blob for '{}'", path)));
  }
  return blob_text(repo_, *git_tree_entry_id(entry), path);
}

util::Result<std::optional<std::string>> GitRepo::read_file_from_index_capped(const std::string& path) const {
  git_index* index = nullptr;
  int rc = git_repository_index(&index, repo_);
  if (rc < 0) return util::fail(lib_error(rc, "failed to get index"));
  Git2Ptr<git_index> owned(index);
  const git_index_entry* entry = git_index_get_bypath(index, path.c_str(), 0);
  if (!entry) return util::fail("file '{}' not found in index", path);
  return blob_text(repo_, entry->id, path);
}

}  // namespace qz_git
