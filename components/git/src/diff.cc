// Changed files with line counts, and changed files with hunks.

#include "git/diff.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "diff_options.h"
#include "git/repo.h"
#include "git2_util.h"
#include "parallel_workdir.h"
#include "util/fs.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;
using qz_git_types::CommitFile;
using qz_git_types::DiffFileStatus;

namespace {

constexpr uint64_t kUntrackedCountLimit = 1024 * 1024;
// diff_stats_only reads untracked files whole; past this size a file is
// surely not something whose lines anyone wants counted.
constexpr uint64_t kUntrackedStatsLimit = 16 * 1024 * 1024;

DiffFileStatus map_status(git_delta_t s) {
  switch (s) {
    case GIT_DELTA_ADDED:
    case GIT_DELTA_UNTRACKED:
      return DiffFileStatus::Added;
    case GIT_DELTA_DELETED:
      return DiffFileStatus::Deleted;
    case GIT_DELTA_RENAMED:
      return DiffFileStatus::Renamed;
    default:
      return DiffFileStatus::Modified;
  }
}

const char* delta_path(const git_diff_delta* d) {
  if (d->new_file.path) return d->new_file.path;
  return d->old_file.path;
}

bool skipped_as_sparse(const git_diff_delta* d, const SparsePaths* sparse) {
  return sparse && d->status == GIT_DELTA_DELETED && d->old_file.path && sparse->contains(d->old_file.path);
}

// Lines of an untracked text file; 0 for unreadable, binary or non-UTF-8.
uint64_t untracked_lines(const fs::path& file, uint64_t limit) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) > limit) return 0;
  auto text = util::fs::read_to_string(file);
  if (!text || text->find('\0') != std::string::npos || !util::utf8::is_valid(*text)) return 0;
  return count_lines(*text);
}

std::pair<uint64_t, uint64_t> patch_stats(git_patch* patch) {
  size_t adds = 0, dels = 0;
  if (git_patch_line_stats(nullptr, &adds, &dels, patch) < 0) return {0, 0};
  return {adds, dels};
}

util::Result<Git2Ptr<git_diff>> tree_to_workdir(git_repository* repo, git_tree* tree, std::string context) {
  git_diff_options opts = workdir_diff_options();
  git_diff* diff = nullptr;
  int rc = git_diff_tree_to_workdir_with_index(&diff, repo, tree, &opts);
  if (rc < 0) return util::fail(lib_error(rc, std::move(context)));
  return Git2Ptr<git_diff>(diff);
}

// Skip-worktree paths, read only when the diff shows a deletion at all.
SparsePaths sparse_paths_for(git_repository* repo, git_diff* diff) {
  size_t n = git_diff_num_deltas(diff);
  for (size_t i = 0; i < n; ++i) {
    if (git_diff_get_delta(diff, i)->status == GIT_DELTA_DELETED) return sparse_checkout_paths(repo);
  }
  return {};
}


Git2Ptr<git_tree> lookup_tree(git_repository* repo, const std::optional<git_oid>& id) {
  if (!id) return nullptr;
  git_tree* tree = nullptr;
  if (git_tree_lookup(&tree, repo, &*id) < 0) return nullptr;
  return Git2Ptr<git_tree>(tree);
}

// Insertions and deletions of a work-tree diff, untracked files counted
// from disk.
util::Result<std::pair<uint64_t, uint64_t>> stats_of(git_repository* repo, git_diff* diff, const fs::path& workdir) {
  SparsePaths sparse = sparse_paths_for(repo, diff);
  size_t n = git_diff_num_deltas(diff);
  uint64_t insertions = 0, deletions = 0;
  if (sparse.empty()) {
    git_diff_stats* stats = nullptr;
    int rc = git_diff_get_stats(&stats, diff);
    if (rc < 0) return util::fail(lib_error(rc, "failed to get diff stats"));
    insertions = git_diff_stats_insertions(stats);
    deletions = git_diff_stats_deletions(stats);
    git_diff_stats_free(stats);
  } else {
    for (size_t i = 0; i < n; ++i) {
      const git_diff_delta* d = git_diff_get_delta(diff, i);
      if (skipped_as_sparse(d, &sparse)) continue;
      git_patch* patch = nullptr;
      if (git_patch_from_diff(&patch, diff, i) == 0 && patch) {
        auto [a, r] = patch_stats(patch);
        insertions += a;
        deletions += r;
        git_patch_free(patch);
      }
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff, i);
    if (d->status == GIT_DELTA_UNTRACKED && d->new_file.path) {
      insertions += untracked_lines(workdir / d->new_file.path, kUntrackedStatsLimit);
    }
  }
  return std::pair(insertions, deletions);
}

// tree -> work tree through `index`, as libgit2's own tree-to-work-tree
// diff does it, but with an index that is never reloaded underneath a
// shared reader.
util::Result<Git2Ptr<git_diff>> tree_to_workdir_through(git_repository* repo, git_tree* tree, git_index* index,
                                                        const git_diff_options& opts) {
  git_diff* staged = nullptr;
  QZ_TRY(check(git_diff_tree_to_index(&staged, repo, tree, index, &opts)));
  Git2Ptr<git_diff> result(staged);
  git_diff* unstaged = nullptr;
  QZ_TRY(check(git_diff_index_to_workdir(&unstaged, repo, index, &opts)));
  Git2Ptr<git_diff> owned(unstaged);
  QZ_TRY(check(git_diff_merge(result.get(), unstaged)));
  return result;
}

using MakeDiff = std::function<util::Result<Git2Ptr<git_diff>>(git_repository*, git_index*, const git_diff_options&)>;

// Per-file counts of a work-tree diff computed in parts over threads,
// merged in path order.
util::Result<std::vector<CommitFile>> split_commit_files(git_repository* repo, const SplitPlan& plan,
                                                         const OptionalPath& workdir, const char* context,
                                                         const MakeDiff& make) {
  std::vector<std::vector<CommitFile>> parts(plan.split.groups.size());
  auto done = run_workdir_split(repo, plan.index.get(), plan.split, [&](size_t g, git_repository* r, git_index* ix, const std::vector<std::string>& prefixes) -> util::Result<void> {
    PrefixOptions o(workdir_diff_options(), prefixes);
    auto diff = QZ_TRY(make(r, ix, o.opts));
    SparsePaths sparse = sparse_paths_for(r, diff.get());
    for (auto& f : collect_commit_files(diff.get(), workdir, &sparse)) parts[g].push_back(std::move(f));
    return {};
  });
  if (!done) return util::fail(std::move(done.error()).context(context));
  std::vector<CommitFile> out;
  for (auto& part : parts) {
    for (auto& f : part) out.push_back(std::move(f));
  }
  std::sort(out.begin(), out.end(), [](const CommitFile& a, const CommitFile& b) { return a.file < b.file; });
  return out;
}

}  // namespace

uint64_t count_lines(std::string_view text) {
  if (text.empty()) return 0;
  uint64_t n = 0;
  for (char c : text) n += c == '\n';
  return text.back() == '\n' ? n : n + 1;
}

SparsePaths sparse_checkout_paths(git_repository* repo) {
  SparsePaths out;
  git_index* index = nullptr;
  if (git_repository_index(&index, repo) < 0) return out;
  Git2Ptr<git_index> owned(index);
  size_t n = git_index_entrycount(index);
  for (size_t i = 0; i < n; ++i) {
    const git_index_entry* e = git_index_get_byindex(index, i);
    if (e && (e->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE)) out.insert(e->path);
  }
  return out;
}

std::vector<CommitFile> collect_commit_files(git_diff* diff, const OptionalPath& workdir, const SparsePaths* sparse) {
  std::vector<CommitFile> out;
  size_t n = git_diff_num_deltas(diff);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff, i);
    const char* path = delta_path(d);
    if (!path || skipped_as_sparse(d, sparse)) continue;
    CommitFile file{path, map_status(d->status), 0, 0};
    git_patch* patch = nullptr;
    if (git_patch_from_diff(&patch, diff, i) == 0 && patch) {
      std::tie(file.additions, file.deletions) = patch_stats(patch);
      git_patch_free(patch);
    }
    if (file.additions == 0 && file.deletions == 0 && is_added_like(d->status) && workdir) {
      file.additions = untracked_lines(*workdir / path, kUntrackedCountLimit);
    }
    out.push_back(std::move(file));
  }
  return out;
}

qz_git_types::DiffEntriesAndStats collect_diff_entries(git_diff* diff, const OptionalPath& workdir,
                                                       bool keep_patch_text, const SparsePaths* sparse) {
  qz_git_types::DiffEntriesAndStats out;
  size_t n = git_diff_num_deltas(diff);
  for (size_t i = 0; i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff, i);
    const char* path = delta_path(d);
    if (!path || skipped_as_sparse(d, sparse)) continue;
    qz_git_types::DiffEntry entry{{path, map_status(d->status)}, {}};
    git_patch* patch = nullptr;
    if (git_patch_from_diff(&patch, diff, i) == 0 && patch) {
      auto [hunks, adds, dels] = extract_hunks_from_patch(patch, keep_patch_text);
      entry.second = std::move(hunks);
      out.additions += adds;
      out.deletions += dels;
      git_patch_free(patch);
    }
    if (workdir && entry.second.empty() && is_added_like(d->status)) {
      if (auto hunk = synthesize_untracked_hunk(*workdir, path)) {
        out.additions += hunk->lines.size();
        entry.second.push_back(std::move(*hunk));
      }
    }
    out.entries.push_back(std::move(entry));
  }
  out.fingerprint = qz_git_types::fingerprint_diff_entries(out.entries);
  return out;
}

util::Result<std::vector<CommitFile>> diff_file_stats(git_repository* repo, git_tree* tree, const OptionalPath& workdir) {
  if (workdir) {
    if (auto plan = plan_split(repo, *workdir)) {
      std::optional<git_oid> tree_id;
      if (tree) tree_id = *git_tree_id(tree);
      return split_commit_files(repo, *plan, workdir, "failed to compute diff",
                                [&](git_repository* r, git_index* ix, const git_diff_options& o) {
                                  return tree_to_workdir_through(r, lookup_tree(r, tree_id).get(), ix, o);
                                });
    }
  }
  auto diff = QZ_TRY(tree_to_workdir(repo, tree, "failed to compute diff"));
  SparsePaths sparse = sparse_paths_for(repo, diff.get());
  return collect_commit_files(diff.get(), workdir, &sparse);
}

util::Result<std::vector<CommitFile>> diff_file_stats_index_to_workdir(git_repository* repo, const OptionalPath& workdir) {
  git_index* index = nullptr;
  int rc = git_repository_index(&index, repo);
  if (rc < 0) return util::fail(lib_error(rc, "failed to get index"));
  Git2Ptr<git_index> owned(index);
  if (workdir) {
    if (auto plan = plan_split(repo, *workdir)) {
      return split_commit_files(repo, *plan, workdir, "failed to compute index-to-workdir diff",
                                [](git_repository* r, git_index* ix, const git_diff_options& o) -> util::Result<Git2Ptr<git_diff>> {
                                  git_diff* diff = nullptr;
                                  QZ_TRY(check(git_diff_index_to_workdir(&diff, r, ix, &o)));
                                  return Git2Ptr<git_diff>(diff);
                                });
    }
  }
  git_diff_options opts = workdir_diff_options();
  git_diff* diff = nullptr;
  rc = git_diff_index_to_workdir(&diff, repo, index, &opts);
  if (rc < 0) return util::fail(lib_error(rc, "failed to compute index-to-workdir diff"));
  Git2Ptr<git_diff> owned_diff(diff);
  SparsePaths sparse = sparse_paths_for(repo, diff);
  return collect_commit_files(diff, workdir, &sparse);
}

util::Result<std::pair<uint64_t, uint64_t>> diff_stats_only(git_repository* repo, git_tree* tree, const fs::path& workdir) {
  if (auto plan = plan_split(repo, workdir)) {
    std::optional<git_oid> tree_id;
    if (tree) tree_id = *git_tree_id(tree);
    std::vector<std::pair<uint64_t, uint64_t>> totals(plan->split.groups.size());
    auto done = run_workdir_split(repo, plan->index.get(), plan->split, [&](size_t g, git_repository* r, git_index* ix, const std::vector<std::string>& prefixes) -> util::Result<void> {
      PrefixOptions o(workdir_diff_options(), prefixes);
      auto diff = QZ_TRY(tree_to_workdir_through(r, lookup_tree(r, tree_id).get(), ix, o.opts));
      auto [ins, del] = QZ_TRY(stats_of(r, diff.get(), workdir));
      totals[g].first += ins;
      totals[g].second += del;
      return {};
    });
    if (!done) return util::fail(std::move(done.error()).context("failed to compute diff"));
    std::pair<uint64_t, uint64_t> sum{0, 0};
    for (auto [a, b] : totals) {
      sum.first += a;
      sum.second += b;
    }
    return sum;
  }
  auto diff = QZ_TRY(tree_to_workdir(repo, tree, "failed to compute diff"));
  return stats_of(repo, diff.get(), workdir);
}

util::Result<qz_git_types::DiffEntriesAndStats> diff_entries_and_stats(git_repository* repo, git_tree* tree,
                                                                       const fs::path& workdir) {
  auto diff = QZ_TRY(tree_to_workdir(repo, tree, "failed to compute diff"));
  SparsePaths sparse = sparse_paths_for(repo, diff.get());
  return collect_diff_entries(diff.get(), workdir, true, &sparse);
}

// --- GitRepo methods --------------------------------------------------------------

util::Result<std::pair<std::vector<CommitFile>, std::vector<CommitFile>>> GitRepo::uncommitted_files_split() const {
  git_diff_options opts = workdir_diff_options();
  auto tree = head_tree(repo_);
  git_index* index = nullptr;
  int rc = git_repository_index(&index, repo_);
  if (rc < 0) return util::fail(lib_error(rc, "failed to get index"));
  Git2Ptr<git_index> owned(index);
  auto workdir = work_dir();

  git_diff* staged = nullptr;
  rc = git_diff_tree_to_index(&staged, repo_, tree.get(), index, &opts);
  if (rc < 0) return util::fail(lib_error(rc, "failed to compute staged diff"));
  Git2Ptr<git_diff> owned_staged(staged);
  git_diff* unstaged = nullptr;
  rc = git_diff_index_to_workdir(&unstaged, repo_, index, &opts);
  if (rc < 0) return util::fail(lib_error(rc, "failed to compute unstaged diff"));
  Git2Ptr<git_diff> owned_unstaged(unstaged);
  SparsePaths sparse = sparse_paths_for(repo_, unstaged);
  return std::pair(collect_commit_files(staged, workdir), collect_commit_files(unstaged, workdir, &sparse));
}

util::Result<std::pair<uint64_t, uint64_t>> GitRepo::diff_stats(const std::optional<std::string>& base) const {
  std::string branch;
  if (base) {
    branch = *base;
  } else {
    auto fallback = default_base_branch_name();
    if (!fallback) return util::fail("no default branch found (tried main, master, origin/HEAD)");
    branch = *fallback;
  }
  auto tree = QZ_TRY(merge_base_tree(branch));
  auto workdir = work_dir();
  if (!workdir) return util::fail("bare repository");
  auto stats = diff_stats_only(repo_, tree.get(), *workdir);
  if (!stats) return util::fail(std::string(stats.error().message()));
  return *stats;
}

util::Result<qz_git_types::DiffEntriesAndStats> GitRepo::diff_entries_and_stats(
    const std::optional<std::string>& base) const {
  Git2Ptr<git_tree> tree;
  if (base) {
    tree = QZ_TRY(merge_base_tree(*base));
  } else if (auto fallback = default_base_branch_name()) {
    if (auto t = merge_base_tree(*fallback)) tree = std::move(*t);
  }
  auto workdir = work_dir();
  if (!workdir) return util::fail("bare repository");
  return qz_git::diff_entries_and_stats(repo_, tree.get(), *workdir);
}

}  // namespace qz_git
