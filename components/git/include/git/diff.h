#pragma once
// Turning libgit2 diffs into the shared diff values: changed files with line
// counts, and changed files with their hunks. Untracked files carry no
// content in libgit2's diffs, so their line counts (up to 1 MiB) and their
// single all-added hunk are produced here from the file on disk.
//
// All functions are synchronous and meant for background threads; each uses
// only the repository handle it is given.

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "git_types/diff.h"
#include "util/error.h"

namespace qz_git {

using OptionalPath = std::optional<std::filesystem::path>;

// Number of lines: pieces after cutting after every "\n"; a last piece
// without "\n" counts, an empty text has none.
uint64_t count_lines(std::string_view text);

// Per-file line counts of tree (none: the empty tree) -> work tree through
// the index, untracked files included.
util::Result<std::vector<qz_git_types::CommitFile>> diff_file_stats(git_repository* repo, git_tree* tree,
                                                                    const OptionalPath& workdir);
util::Result<std::vector<qz_git_types::CommitFile>> diff_file_stats_index_to_workdir(git_repository* repo,
                                                                                     const OptionalPath& workdir);
// (insertions, deletions) of tree -> work tree, untracked files read whole.
util::Result<std::pair<uint64_t, uint64_t>> diff_stats_only(git_repository* repo, git_tree* tree,
                                                            const std::filesystem::path& workdir);
// Entries with hunks (patch text kept) of tree -> work tree.
util::Result<qz_git_types::DiffEntriesAndStats> diff_entries_and_stats(git_repository* repo, git_tree* tree,
                                                                       const std::filesystem::path& workdir);

// Paths to leave out of work-tree diffs when they show as deleted: files a
// sparse checkout keeps out of the work tree (this libgit2 does not honour
// the index's skip-worktree flag).
using SparsePaths = std::unordered_set<std::string>;
SparsePaths sparse_checkout_paths(git_repository* repo);

std::vector<qz_git_types::CommitFile> collect_commit_files(git_diff* diff, const OptionalPath& workdir,
                                                           const SparsePaths* sparse = nullptr);
qz_git_types::DiffEntriesAndStats collect_diff_entries(git_diff* diff, const OptionalPath& workdir,
                                                       bool keep_patch_text, const SparsePaths* sparse = nullptr);

// (hunks, additions, deletions) of one patch.
std::tuple<std::vector<qz_git_types::DiffHunk>, uint64_t, uint64_t> extract_hunks_from_patch(git_patch* patch,
                                                                                             bool keep_patch_text);
// One all-added hunk for an untracked text file of at most 1 MiB.
std::optional<qz_git_types::DiffHunk> synthesize_untracked_hunk(const std::filesystem::path& workdir,
                                                                const std::string& relative_path);
std::vector<qz_git_types::DiffHunk> collect_hunks_for_diff(git_diff* diff, const OptionalPath& workdir);

// "a/x" -> "b/x" style prefix swap; "/dev/null" and other paths unchanged.
std::string swap_diff_prefix(std::string_view path, std::string_view from, std::string_view to);
// The patch text with old and new sides exchanged (for unstaging and
// reverting a hunk); "\r" before line ends is kept.
std::string reverse_patch_text(std::string_view patch);

}  // namespace qz_git
