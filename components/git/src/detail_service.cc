// One detail sweep of a worktree, the choice of its diff base, and the
// service that keeps the newest result.

#include "git/detail_service.h"

#include <cstdio>
#include <limits>

#include "git/diff.h"
#include "git/repo.h"
#include "git/rr_log.h"
#include "git/snapshot.h"
#include "git2_util.h"
#include "util/sip_hasher.h"

namespace qz_git {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qz_git_types::CommitFile;
using qz_git_types::DiffEntry;

namespace {

void sweep_line(std::string_view what, const util::Error& error) {
  fmt::print(stderr, "[git] sweep: {} failed: {}\n", what, error.to_string());
}

Git2Ptr<git_tree> commit_tree(git_repository* repo, const git_oid& id) {
  git_commit* commit = nullptr;
  if (git_commit_lookup(&commit, repo, &id) < 0) return nullptr;
  Git2Ptr<git_commit> owned(commit);
  git_tree* tree = nullptr;
  if (git_commit_tree(&tree, commit) < 0) return nullptr;
  return Git2Ptr<git_tree>(tree);
}

util::Result<size_t> count_deltas(git_repository* repo, git_tree* from, git_tree* to) {
  git_diff* diff = nullptr;
  int rc = git_diff_tree_to_tree(&diff, repo, from, to, nullptr);
  if (rc < 0) return util::fail(lib_error(rc));
  size_t n = git_diff_num_deltas(diff);
  git_diff_free(diff);
  return n;
}

util::Result<std::vector<CommitFile>> tree_to_tree_stats(git_repository* repo, git_tree* from, git_tree* to) {
  git_diff* diff = nullptr;
  int rc = git_diff_tree_to_tree(&diff, repo, from, to, nullptr);
  if (rc < 0) return util::fail(lib_error(rc, "failed to compute tree-to-tree diff"));
  Git2Ptr<git_diff> owned(diff);
  return collect_commit_files(diff, std::nullopt);
}

std::vector<DiffEntry> entries_of(const std::vector<CommitFile>& stats) {
  std::vector<DiffEntry> out;
  out.reserve(stats.size());
  for (const auto& f : stats) out.push_back({{f.file, f.status}, {}});
  return out;
}

uint64_t fingerprint_of(const GitDetailSnapshot& s, bool working_directory) {
  using util::SipHasher13;
  uint64_t f1 = file_stats_fingerprint(s.committed_stats);
  uint64_t f2 = file_stats_fingerprint(s.uncommitted_stats);
  uint64_t f3 = working_directory ? 0 : file_stats_fingerprint(s.combined_stats);
  SipHasher13 fs_hash;
  for (const auto& st : s.statuses) {
    fs_hash.write_path(st.path);
    fs_hash.write_u64(static_cast<uint64_t>(st.staged));
    fs_hash.write_u64(static_cast<uint64_t>(st.working));
  }
  SipHasher13 split;
  auto feed = [&](const std::vector<CommitFile>& files) {
    for (const auto& f : files) {
      split.write_path(f.file);
      split.write_u64(f.additions);
      split.write_u64(f.deletions);
    }
  };
  feed(s.staged_files);
  split.write_u8(0xFF);
  feed(s.unstaged_files);
  SipHasher13 all;
  for (uint64_t v : {f1, f2, f3, fs_hash.finish(), split.finish()}) all.write_u64(v);
  return all.finish();
}

}  // namespace

util::Result<GitDetailSnapshot> sweep_detail_once(const fs::path& worktree_path,
                                                  const std::optional<std::string>& target_branch,
                                                  const qz_git_types::DiffMode& mode) {
  const bool report = git_report_enabled();
  const auto start = report ? Clock::now() : Clock::time_point();
  auto last = start;
  auto lap = [&]() -> std::string {
    if (!report) return {};
    auto now = Clock::now();
    std::string text = format_ms(now - last);
    last = now;
    return text;
  };
  const std::string mode_text = qz_git_types::to_debug_string(mode);
  const std::string repo_text = worktree_path.string();

  auto opened = GitRepo::open(worktree_path);
  if (!opened) {
    if (report) {
      emit_rr_cpu_log(fmt::format("[rr-cpu] git.detail.error ts_ms={} stage=open total_ms={} mode={} repo={} error={}",
                                  now_unix_ms(), format_ms(Clock::now() - start), mode_text, repo_text,
                                  opened.error().to_string()));
    }
    return util::fail(std::move(opened.error()));
  }
  const GitRepo& repo = *opened;
  git_repository* raw = repo.raw();
  std::string open_ms = lap();

  GitDetailSnapshot s;
  s.diff_mode = mode;
  auto default_base = repo.default_base_branch_name();
  auto head = head_commit(raw);
  std::optional<git_oid> head_id;
  if (head) head_id = *git_commit_id(head.get());
  std::optional<std::string> target = target_branch ? target_branch : default_base;
  auto remote_tip = resolve_remote_tip_oid(raw, target);
  std::string refs_ms = lap();

  if (auto branches = repo.list_branches()) {
    s.branches = std::move(*branches);
  } else {
    sweep_line("list_branches", branches.error());
  }
  std::string branches_ms = lap();

  // Merge base with the target, pinned as the fork point when HEAD has
  // commits of its own on top of it.
  std::optional<git_oid> merge_base;
  bool head_is_merge_base = false;
  if (target && head_id) {
    if (auto target_id = repo.resolve_branch_commit(*target)) {
      git_oid base;
      if (git_merge_base(&base, raw, &*head_id, &*target_id) == 0) merge_base = base;
    }
    if (merge_base && git_oid_equal(&*merge_base, &*head_id)) {
      head_is_merge_base = true;
    } else if (merge_base) {
      repo.save_fork_pin(*target, oid_hex(*merge_base));
    }
  }
  auto head_tree_ptr = head ? [&] {
    git_tree* t = nullptr;
    return git_commit_tree(&t, head.get()) == 0 ? Git2Ptr<git_tree>(t) : Git2Ptr<git_tree>();
  }() : Git2Ptr<git_tree>();
  Git2Ptr<git_tree> target_tree;
  if (remote_tip) {
    if (auto id = parse_oid(*remote_tip)) target_tree = commit_tree(raw, *id);
  }

  Git2Ptr<git_tree> base_tree;
  bool base_chosen = false;
  if (target && head_is_merge_base) {
    if (auto pinned = repo.load_fork_pin_oid(*target)) {
      if (auto id = parse_oid(*pinned); id) {
        if (auto tree = commit_tree(raw, *id)) {
          base_tree = std::move(tree);
          s.diff_base_oid = oid_hex(*id);
          base_chosen = true;
        }
      }
    }
  }
  if (!base_chosen) {
    Git2Ptr<git_tree> merge_tree = merge_base && !head_is_merge_base ? commit_tree(raw, *merge_base) : nullptr;
    bool use_target = false;
    if (merge_tree && head_tree_ptr && target_tree) {
      if (git_oid_equal(git_tree_id(head_tree_ptr.get()), git_tree_id(target_tree.get()))) {
        fmt::print(stderr, "[git] sweep: branch fully merged (tree matches target tip), using merge-base\n");
      } else {
        size_t m = std::numeric_limits<size_t>::max();
        if (auto n = count_deltas(raw, merge_tree.get(), head_tree_ptr.get())) {
          m = *n;
        } else {
          sweep_line("diff_tree_to_tree (merge-base)", n.error());
        }
        if (auto t = count_deltas(raw, target_tree.get(), head_tree_ptr.get())) {
          if (*t < m) {
            fmt::print(stderr, "[git] sweep: stale merge-base detected ({} vs {} deltas), using target tip as diff base\n",
                       m, *t);
            use_target = true;
          }
        } else {
          sweep_line("diff_tree_to_tree (target tip)", t.error());
        }
      }
    }
    if (use_target) {
      base_tree = std::move(target_tree);
      s.diff_base_oid = remote_tip;
    } else {
      base_tree = std::move(merge_tree);
      if (merge_base) s.diff_base_oid = oid_hex(*merge_base);
    }
  }

  const OptionalPath workdir = worktree_path;
  if (mode.is_branch_comparison()) {
    if (base_tree && head_tree_ptr) {
      if (auto c = tree_to_tree_stats(raw, base_tree.get(), head_tree_ptr.get())) {
        s.committed_stats = std::move(*c);
      } else {
        sweep_line("diff_file_stats_tree_to_tree (committed)", c.error());
      }
    }
    if (auto u = diff_file_stats(raw, head_tree_ptr.get(), workdir)) {
      s.uncommitted_stats = std::move(*u);
    } else {
      sweep_line("diff_file_stats (uncommitted)", u.error());
    }
    if (base_tree) {
      if (auto c = diff_file_stats(raw, base_tree.get(), workdir)) {
        s.combined_stats = std::move(*c);
      } else {
        sweep_line("diff_file_stats (combined)", c.error());
      }
    }
  } else {
    if (auto c = diff_file_stats(raw, head_tree_ptr.get(), workdir)) {
      s.committed_stats = std::move(*c);
    } else {
      sweep_line("diff_file_stats (workdir)", c.error());
    }
    if (auto u = diff_file_stats_index_to_workdir(raw, workdir)) {
      s.uncommitted_stats = std::move(*u);
    } else {
      sweep_line("diff_file_stats_index_to_workdir", u.error());
    }
  }
  s.committed_entries = entries_of(s.committed_stats);
  s.uncommitted_entries = entries_of(s.uncommitted_stats);
  s.combined_entries = entries_of(s.combined_stats);
  std::string diff_ms = lap();

  if (auto statuses = repo.all_status()) {
    s.statuses = std::move(*statuses);
  } else {
    sweep_line("all_status", statuses.error());
  }
  std::string status_ms = lap();
  if (auto split = repo.uncommitted_files_split()) {
    s.staged_files = std::move(split->first);
    s.unstaged_files = std::move(split->second);
  } else {
    sweep_line("uncommitted_files_split", split.error());
  }
  std::string split_ms = lap();

  s.fingerprint = fingerprint_of(s, !mode.is_branch_comparison());
  if (report && Clock::now() - start >= report_threshold()) {
    emit_rr_cpu_log(fmt::format(
        "[rr-cpu] git.detail ts_ms={} total_ms={} phases_ms=open={},refs={},branches={},diff={},status={},split={} "
        "mode={} entries=committed:{} uncommitted:{} combined:{} repo={}",
        now_unix_ms(), format_ms(Clock::now() - start), open_ms, refs_ms, branches_ms, diff_ms, status_ms, split_ms,
        mode_text, s.committed_stats.size(), s.uncommitted_stats.size(), s.combined_stats.size(), repo_text));
  }
  s.computed_at = Clock::now();
  return s;
}

util::Result<std::vector<qz_git_types::DiffHunk>> load_hunks_for_path(const fs::path& worktree_path,
                                                                     const std::string& file_path,
                                                                     qz_git_types::HunkSource source,
                                                                     const std::optional<std::string>& base_branch) {
  using qz_git_types::HunkSource;
  auto repo = QZ_TRY(GitRepo::open(worktree_path));
  switch (source) {
    case HunkSource::Committed:
      if (base_branch) return repo.diff_hunks_committed(file_path, *base_branch);
      break;
    case HunkSource::AgainstBranch:
      if (base_branch) return repo.diff_hunks_against_branch(file_path, *base_branch);
      break;
    case HunkSource::Unstaged:
      return repo.diff_hunks_unstaged(file_path);
    case HunkSource::Uncommitted:
      break;
  }
  return repo.diff_hunks(file_path);
}

bool GitDetailService::apply_snapshot_for_generation(uint64_t generation, GitDetailSnapshot snapshot) {
  if (generation < generation_) return false;
  bool same = snapshot_ && snapshot_->fingerprint == snapshot.fingerprint && snapshot_->branches == snapshot.branches &&
              snapshot_->diff_base_oid == snapshot.diff_base_oid && snapshot_->diff_mode == snapshot.diff_mode;
  snapshot_ = std::move(snapshot);
  generation_ = generation;
  if (!same) {
    ++version_;
    emit_changed_();
    notify_();
  }
  return true;
}

}  // namespace qz_git
