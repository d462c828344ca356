// Status of every changed path, and staging, unstaging and discarding one
// file at a time.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <thread>

#include "git/diff.h"
#include "git/repo.h"
#include "git2_util.h"
#include "parallel_workdir.h"
#include "safe_paths.h"
#include "staged_candidates.h"
#include "util/process.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;
using qz_git_types::FileStatus;
using qz_git_types::StagedStatus;
using qz_git_types::WorkingStatus;

namespace {

WorkingStatus working_of(unsigned flags) {
  if (flags & GIT_STATUS_WT_MODIFIED) return WorkingStatus::Modified;
  if (flags & GIT_STATUS_WT_DELETED) return WorkingStatus::Deleted;
  if (flags & GIT_STATUS_WT_NEW) return WorkingStatus::Untracked;
  return WorkingStatus::None;
}

StagedStatus staged_of(unsigned flags) {
  if (flags & GIT_STATUS_INDEX_NEW) return StagedStatus::Added;
  if (flags & GIT_STATUS_INDEX_MODIFIED) return StagedStatus::Modified;
  if (flags & GIT_STATUS_INDEX_DELETED) return StagedStatus::Deleted;
  if (flags & GIT_STATUS_INDEX_RENAMED) return StagedStatus::Renamed;
  return StagedStatus::None;
}

enum class IgnoreAnswer { Ignored, NotIgnored, Unknown };

IgnoreAnswer git_check_ignore(const fs::path& workdir, const std::string& name) {
  util::process::Command cmd("git", {"check-ignore", "-q", "--", name});
  cmd.current_dir(workdir);
  cmd.stdout_mode = util::process::Stdio::Null;
  cmd.stderr_mode = util::process::Stdio::Null;
  auto child = util::process::spawn(cmd);
  if (!child) return IgnoreAnswer::Unknown;
  auto status = child->wait();
  if (!status || !*status || (*status)->signal != 0) return IgnoreAnswer::Unknown;
  if ((*status)->code == 0) return IgnoreAnswer::Ignored;
  if ((*status)->code == 1) return IgnoreAnswer::NotIgnored;
  return IgnoreAnswer::Unknown;
}

bool equal_or_below(const fs::path& path, const fs::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (p == path.end() || *p != *b) return false;
  }
  return true;
}

bool index_has(git_repository* repo, const std::string& name) {
  git_index* index = nullptr;
  if (git_repository_index(&index, repo) < 0) return false;
  Git2Ptr<git_index> owned(index);
  return git_index_get_bypath(index, name.c_str(), 0) != nullptr;
}

// Top-level symbolic links that libgit2's status handles differently from
// git: ignored links to directories (and what lies below them) go, untracked
// links that it does not report come in.
void correct_top_level_links(git_repository* repo, const fs::path& workdir, std::vector<FileStatus>& list) {
  DIR* dir = ::opendir(workdir.c_str());
  if (!dir) return;
  std::vector<fs::path> ignored_links;
  std::vector<FileStatus> added;
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    fs::path full = workdir / name;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    struct stat target;
    bool to_dir = ::stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    fs::path link_path(name);
    bool listed = std::any_of(list.begin(), list.end(), [&](const FileStatus& s) { return equal_or_below(s.path, link_path); });
    if (listed) {
      if (to_dir && git_check_ignore(workdir, name) == IgnoreAnswer::Ignored) ignored_links.push_back(link_path);
      continue;
    }
    if (index_has(repo, name)) continue;
    if (!to_dir) {
      int ignored = 0;
      if (git_ignore_path_is_ignored(&ignored, repo, name.c_str()) == 0 && ignored) continue;
      added.push_back({link_path, StagedStatus::None, WorkingStatus::Untracked});
    } else if (git_check_ignore(workdir, name) == IgnoreAnswer::NotIgnored) {
      added.push_back({link_path, StagedStatus::None, WorkingStatus::Untracked});
    }
  }
  ::closedir(dir);
  if (!ignored_links.empty()) {
    std::erase_if(list, [&](const FileStatus& s) {
      return std::any_of(ignored_links.begin(), ignored_links.end(),
                         [&](const fs::path& link) { return equal_or_below(s.path, link); });
    });
  }
  list.insert(list.end(), added.begin(), added.end());
}

util::Result<unsigned> file_status(git_repository* repo, const std::string& path) {
  unsigned flags = 0;
  int rc = git_status_file(&flags, repo, path.c_str());
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to get status of '{}'", path)));
  return flags;
}

util::Result<Git2Ptr<git_index>> open_index(git_repository* repo) {
  git_index* index = nullptr;
  int rc = git_repository_index(&index, repo);
  if (rc < 0) return util::fail(lib_error(rc, "failed to get index"));
  return Git2Ptr<git_index>(index);
}

util::Result<void> write_index(git_index* index) {
  int rc = git_index_write(index);
  if (rc < 0) return util::fail(lib_error(rc, "failed to write index"));
  return {};
}

using PathFlags = std::vector<std::pair<std::string, unsigned>>;

// HEAD -> index as status flags per path.
util::Result<PathFlags> staged_flags(git_repository* repo, git_tree* tree, git_index* index,
                                     const git_diff_options& opts) {
  git_diff* raw = nullptr;
  if (int rc = git_diff_tree_to_index(&raw, repo, tree, index, &opts); rc < 0) return util::fail(lib_error(rc));
  Git2Ptr<git_diff> diff(raw);
  PathFlags out;
  for (size_t i = 0, n = git_diff_num_deltas(raw); i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(raw, i);
    const char* path = d->new_file.path ? d->new_file.path : d->old_file.path;
    unsigned f = 0;
    switch (d->status) {
      case GIT_DELTA_ADDED: f = GIT_STATUS_INDEX_NEW; break;
      case GIT_DELTA_DELETED: f = GIT_STATUS_INDEX_DELETED; break;
      case GIT_DELTA_MODIFIED: f = GIT_STATUS_INDEX_MODIFIED; break;
      case GIT_DELTA_RENAMED: f = GIT_STATUS_INDEX_RENAMED; break;
      case GIT_DELTA_TYPECHANGE: f = GIT_STATUS_INDEX_TYPECHANGE; break;
      case GIT_DELTA_CONFLICTED: f = GIT_STATUS_CONFLICTED; break;
      default: continue;
    }
    out.emplace_back(path, f);
  }
  return out;
}

// Index -> work tree as status flags per path, limited to `prefixes`.
util::Result<void> workdir_flags(git_repository* repo, git_index* index, const git_diff_options& opts,
                                 const std::vector<std::string>& prefixes, PathFlags& out) {
  PrefixOptions o(opts, prefixes);
  git_diff* raw = nullptr;
  if (int rc = git_diff_index_to_workdir(&raw, repo, index, &o.opts); rc < 0) return util::fail(lib_error(rc));
  Git2Ptr<git_diff> diff(raw);
  for (size_t i = 0, n = git_diff_num_deltas(raw); i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(raw, i);
    const char* path = d->new_file.path ? d->new_file.path : d->old_file.path;
    unsigned f = 0;
    switch (d->status) {
      case GIT_DELTA_MODIFIED: f = GIT_STATUS_WT_MODIFIED; break;
      case GIT_DELTA_DELETED: f = GIT_STATUS_WT_DELETED; break;
      case GIT_DELTA_ADDED:
      case GIT_DELTA_UNTRACKED: f = GIT_STATUS_WT_NEW; break;
      case GIT_DELTA_TYPECHANGE: f = GIT_STATUS_WT_TYPECHANGE; break;
      case GIT_DELTA_UNREADABLE: f = GIT_STATUS_WT_UNREADABLE; break;
      case GIT_DELTA_CONFLICTED: f = GIT_STATUS_CONFLICTED; break;
      default: continue;
    }
    out.emplace_back(path, f);
  }
  return {};
}

// HEAD -> index and index -> work tree as status flags per path, the work
// tree side split over threads (large repositories only). The HEAD side
// compares only what the index's tree cache cannot vouch for, alongside the
// work-tree threads.
std::optional<util::Result<std::map<std::string, unsigned>>> split_status_flags(git_repository* repo,
                                                                               const fs::path& workdir) {
  auto plan = plan_split(repo, workdir);
  if (!plan) return std::nullopt;
  git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
  opts.flags |= GIT_DIFF_INCLUDE_TYPECHANGE;
  git_index* index = plan->index.get();
  auto tree = head_tree(repo);
  auto candidates = staged_candidate_paths(repo, tree.get(), index);
  std::optional<PrefixOptions> narrowed;
  if (candidates) narrowed.emplace(opts, *candidates);

  // Only this thread uses `repo` meanwhile: the work-tree parts open handles
  // of their own.
  util::Result<PathFlags> staged = PathFlags{};
  std::thread staged_thread;
  if (!candidates || !candidates->empty()) {
    staged_thread = std::thread([&] { staged = staged_flags(repo, tree.get(), index, narrowed ? narrowed->opts : opts); });
  }

  git_diff_options wd_opts = opts;
  wd_opts.flags |= GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
  std::vector<PathFlags> parts(plan->split.groups.size());
  auto done = run_workdir_split(repo, index, plan->split, [&](size_t g, git_repository* r, git_index* ix, const std::vector<std::string>& prefixes) {
    return workdir_flags(r, ix, wd_opts, prefixes, parts[g]);
  });
  if (staged_thread.joinable()) staged_thread.join();
  if (!staged) return util::fail(std::move(staged.error()).context("failed to get repo status"));
  if (!done) return util::fail(std::move(done.error()).context("failed to get repo status"));
  std::map<std::string, unsigned> flags;
  for (auto& [path, f] : *staged) flags[path] |= f;
  for (auto& part : parts) {
    for (auto& [path, f] : part) flags[path] |= f;
  }
  return flags;
}

}  // namespace

util::Result<std::vector<FileStatus>> GitRepo::all_status() const {
  if (auto wd = work_dir()) {
    if (auto split = split_status_flags(repo_, *wd)) {
      auto flags = QZ_TRY(std::move(*split));
      std::vector<FileStatus> out;
      out.reserve(flags.size());
      std::optional<SparsePaths> sparse;
      for (auto [path, f] : flags) {
        if (f & GIT_STATUS_WT_DELETED) {
          if (!sparse) sparse = sparse_checkout_paths(repo_);
          if (sparse->contains(path)) {
            f &= ~unsigned(GIT_STATUS_WT_DELETED);
            if (f == 0) continue;
          }
        }
        out.push_back({util::utf8::is_valid(path) ? path : "", staged_of(f), working_of(f)});
      }
      correct_top_level_links(repo_, *wd, out);
      return out;
    }
  }
  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  opts.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  git_status_list* raw_list = nullptr;
  int rc = git_status_list_new(&raw_list, repo_, &opts);
  if (rc < 0) return util::fail(lib_error(rc, "failed to get repo status"));
  Git2Ptr<git_status_list> status_list(raw_list);

  size_t count = git_status_list_entrycount(raw_list);
  std::vector<FileStatus> out;
  out.reserve(count);
  std::optional<SparsePaths> sparse;  // skip-worktree files of a sparse checkout
  for (size_t i = 0; i < count; ++i) {
    const git_status_entry* e = git_status_byindex(raw_list, i);
    const git_diff_delta* delta = e->head_to_index ? e->head_to_index : e->index_to_workdir;
    const char* raw_path = delta ? (delta->new_file.path ? delta->new_file.path : delta->old_file.path) : nullptr;
    std::string path = raw_path && util::utf8::is_valid(raw_path) ? raw_path : "";
    unsigned flags = e->status;
    if (flags & GIT_STATUS_WT_DELETED) {
      if (!sparse) sparse = sparse_checkout_paths(repo_);
      if (raw_path && sparse->contains(raw_path)) {
        flags &= ~unsigned(GIT_STATUS_WT_DELETED);
        if (flags == 0) continue;
      }
    }
    out.push_back({path, staged_of(flags), working_of(flags)});
  }
  if (auto wd = work_dir()) correct_top_level_links(repo_, *wd, out);
  return out;
}

util::Result<void> GitRepo::stage_file(const std::string& path) const {
  auto index = QZ_TRY(open_index(repo_));
  unsigned flags = QZ_TRY(file_status(repo_, path));
  if (flags & GIT_STATUS_WT_DELETED) {
    int rc = git_index_remove_bypath(index.get(), path.c_str());
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to stage deletion of '{}'", path)));
  } else {
    int rc = git_index_add_bypath(index.get(), path.c_str());
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to stage '{}'", path)));
  }
  return write_index(index.get());
}

util::Result<void> GitRepo::unstage_file(const std::string& path) const {
  git_reference* head = nullptr;
  int rc = git_repository_head(&head, repo_);
  if (rc == GIT_EUNBORNBRANCH || rc == GIT_ENOTFOUND) {
    auto index = QZ_TRY(open_index(repo_));
    rc = git_index_remove_bypath(index.get(), path.c_str());
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to unstage '{}'", path)));
    return write_index(index.get());
  }
  if (rc < 0) return util::fail(lib_error(rc, "failed to read HEAD"));
  Git2Ptr<git_reference> owned(head);
  git_object* commit = nullptr;
  rc = git_reference_peel(&commit, head, GIT_OBJECT_COMMIT);
  if (rc < 0) return util::fail(lib_error(rc, "failed to peel HEAD to commit"));
  Git2Ptr<git_object> owned_commit(commit);
  char* paths[] = {const_cast<char*>(path.c_str())};
  git_strarray spec{paths, 1};
  rc = git_reset_default(repo_, commit, &spec);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to unstage '{}'", path)));
  return {};
}

util::Result<void> GitRepo::discard_file(const std::string& path) const {
  unsigned flags = QZ_TRY(file_status(repo_, path));
  if (flags & (GIT_STATUS_WT_NEW | GIT_STATUS_INDEX_NEW)) {
    if (auto wd = work_dir()) {
      auto target = contained_path(*wd, path);
      if (!target) return util::fail(std::move(target.error()).context(fmt::format("failed to delete file '{}'", path)));
      if (auto removed = remove_no_follow(*target); !removed) {
        return util::fail(std::move(removed.error()).context(fmt::format("failed to delete file '{}'", path)));
      }
    }
    if (flags & GIT_STATUS_INDEX_NEW) {
      auto index = QZ_TRY(open_index(repo_));
      int rc = git_index_remove_bypath(index.get(), path.c_str());
      if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to unstage new file '{}'", path)));
      QZ_TRY(write_index(index.get()));
    }
    return {};
  }

  git_reference* head = nullptr;
  int rc = git_repository_head(&head, repo_);
  if (rc < 0) return util::fail(lib_error(rc, "failed to get HEAD"));
  Git2Ptr<git_reference> owned(head);
  git_object* tree = nullptr;
  rc = git_reference_peel(&tree, head, GIT_OBJECT_TREE);
  if (rc < 0) return util::fail(lib_error(rc, "failed to peel HEAD to tree"));
  Git2Ptr<git_object> owned_tree(tree);
  git_checkout_options opts = GIT_CHECKOUT_OPTIONS_INIT;
  opts.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
  char* paths[] = {const_cast<char*>(path.c_str())};
  opts.paths = {paths, 1};
  rc = git_checkout_tree(repo_, tree, &opts);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to discard changes to '{}'", path)));
  if (flags & (GIT_STATUS_INDEX_MODIFIED | GIT_STATUS_INDEX_DELETED | GIT_STATUS_INDEX_RENAMED)) {
    return unstage_file(path);
  }
  return {};
}

}  // namespace qz_git
