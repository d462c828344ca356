#pragma once
// Work-tree scans of large repositories split over a few threads.
//
// Comparing the index with the work tree is dominated by the kernel's path
// lookups (one lstat per file); on a work tree of tens of thousands of files
// one thread takes several times as long as the git program, which checks
// files from several threads. Here the tree is cut into disjoint path
// prefixes of about equal index size, and each thread runs the same libgit2
// comparison limited to its prefixes on a repository handle of its own. The
// caller merges the parts; their union is exactly the unsplit result (every
// entry of the work tree and of the index lies under one prefix).

#include <git2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace qz_git {

struct WorkdirSplit {
  std::vector<std::vector<std::string>> groups;  // literal path prefixes, one group per thread
};

// A split of the work tree by `index` when it is large enough to be worth
// threads; nothing otherwise (the caller then scans in one go).
std::optional<WorkdirSplit> plan_workdir_split(git_index* index, const std::filesystem::path& workdir);

// The repository's current index with a split planned from it.
struct SplitPlan {
  std::unique_ptr<git_index, void (*)(git_index*)> index{nullptr, git_index_free};
  WorkdirSplit split;
};
std::optional<SplitPlan> plan_split(git_repository* repo, const std::filesystem::path& workdir);

// Index size from which scans are split (20,000 entries); tests lower it
// to compare split and unsplit results on small repositories.
void set_min_split_entries(size_t entries);

// Calls `part(group, repo, index, prefixes)` once for every group, one thread
// per group, each on its own handle of the repository that owns `index`. The
// index is loaded once and shared: the comparisons only read it (no index
// updates are asked for), and reading a 50,000-entry index costs as much as
// scanning a quarter of the work tree. Calls for one group run on one
// thread, so per-group output needs no lock. The first error wins.
// One comparison per group rather than per prefix: every libgit2 comparison
// first re-sorts its copy of the whole index, a few milliseconds on a large
// one.
using WorkdirPart =
    std::function<util::Result<void>(size_t group, git_repository*, git_index*, const std::vector<std::string>&)>;
util::Result<void> run_workdir_split(git_repository* repo, git_index* index, const WorkdirSplit& split,
                                     const WorkdirPart& part);

// Diff options limited to literal path prefixes (each a file or a folder
// and everything below it).
struct PrefixOptions {
  PrefixOptions(git_diff_options base, const std::vector<std::string>& prefixes) : opts(base) {
    for (const auto& prefix : prefixes) paths_.push_back(const_cast<char*>(prefix.c_str()));
    opts.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    opts.pathspec = {paths_.data(), paths_.size()};
  }
  PrefixOptions(const PrefixOptions&) = delete;
  PrefixOptions& operator=(const PrefixOptions&) = delete;
  git_diff_options opts;

 private:
  std::vector<char*> paths_;  // into the caller's prefixes, which outlive the options
};

}  // namespace qz_git
