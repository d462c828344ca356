// One summary sweep of a worktree, reusing what it safely can, and the
// service that holds the result.

#include "git/summary_service.h"

#include <sys/stat.h>

#include <cstdio>

#include "git/repo.h"
#include "git/rr_log.h"
#include "git/snapshot.h"
#include "git2_util.h"

namespace qz_git {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::optional<IndexStat> index_stat(const fs::path& gitdir) {
  struct stat st;
  if (::stat((gitdir / "index").c_str(), &st) != 0) return std::nullopt;
  return IndexStat{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<uint64_t>(st.st_size),
                   static_cast<uint64_t>(st.st_ino)};
}

std::string optional_debug(const std::optional<std::string>& v) {
  return v ? fmt::format("Some(\"{}\")", *v) : std::string("None");
}

// One half of libgit2's ahead/behind count; 0 (and a line) on failure.
std::pair<size_t, size_t> ahead_behind(git_repository* repo, const git_oid& local, const git_oid& upstream) {
  size_t ahead = 0, behind = 0;
  if (int rc = git_graph_ahead_behind(&ahead, &behind, repo, &local, &upstream); rc < 0) {
    fmt::print(stderr, "[git] sweep: graph_ahead_behind failed: {}\n", lib_error(rc).to_string());
    return {0, 0};
  }
  return {ahead, behind};
}

// Times the phases of a sweep when the report is on.
struct PhaseClock {
  bool on = git_report_enabled();
  Clock::time_point start = on ? Clock::now() : Clock::time_point();
  Clock::time_point last = start;
  std::string lap() {
    if (!on) return {};
    auto now = Clock::now();
    std::string text = format_ms(now - last);
    last = now;
    return text;
  }
  Clock::duration total() const { return on ? Clock::now() - start : Clock::duration(); }
};

}  // namespace

bool GitSummarySnapshot::operator==(const GitSummarySnapshot& o) const {
  return branch == o.branch && head_oid == o.head_oid && default_base_branch == o.default_base_branch &&
         target_branch == o.target_branch && remote_tip_oid == o.remote_tip_oid && upstream_tip_oid == o.upstream_tip_oid &&
         changed_file_count == o.changed_file_count && ahead_of_upstream == o.ahead_of_upstream &&
         behind_upstream == o.behind_upstream && behind_target == o.behind_target &&
         has_behind_upstream == o.has_behind_upstream && has_behind_target == o.has_behind_target &&
         insertions == o.insertions && deletions == o.deletions && has_line_changes == o.has_line_changes &&
         statuses_fingerprint == o.statuses_fingerprint;
}

util::Result<GitSummarySnapshot> sweep_summary_once(const fs::path& worktree_path,
                                                    const std::optional<std::string>& target_branch,
                                                    const std::optional<SummaryReuseContext>& reuse) {
  PhaseClock clock;
  const std::string repo_text = worktree_path.string();
  auto opened = GitRepo::open(worktree_path);
  if (!opened) {
    if (clock.on) {
      emit_rr_cpu_log(fmt::format("[rr-cpu] git.summary.error ts_ms={} stage=open total_ms={} repo={} error={}",
                                  now_unix_ms(), format_ms(clock.total()), repo_text, opened.error().to_string()));
    }
    return util::fail(std::move(opened.error()));
  }
  const GitRepo& repo = *opened;
  git_repository* raw = repo.raw();
  std::string open_ms = clock.lap();

  GitSummarySnapshot s;
  s.branch = resolve_branch_name(repo);
  s.default_base_branch = repo.default_base_branch_name();
  auto head = head_commit(raw);
  std::optional<git_oid> head_id;
  if (head) head_id = *git_commit_id(head.get());
  if (head_id) s.head_oid = oid_hex(*head_id);
  s.target_branch = target_branch ? target_branch : s.default_base_branch;
  s.remote_tip_oid = resolve_remote_tip_oid(raw, s.target_branch);
  s.upstream_tip_oid = resolve_upstream_tip_oid(raw, s.branch);
  SummaryReuseKey key;
  if (s.target_branch) {
    if (auto tip = repo.resolve_branch_commit(*s.target_branch)) key.target_tip_oid = oid_hex(*tip);
  }
  key.index_stat = index_stat(repo.git_dir());
  s.reuse_key = key;
  std::string refs_ms = clock.lap();

  if (reuse && reuse->previous && reuse->previous->reuse_key) {
    const GitSummarySnapshot& prev = *reuse->previous;
    const SummaryReuseKey& prev_key = *prev.reuse_key;
    if (key.index_stat && prev_key.index_stat && *key.index_stat == *prev_key.index_stat &&
        key.target_tip_oid == prev_key.target_tip_oid && s.branch == prev.branch && s.head_oid == prev.head_oid &&
        s.default_base_branch == prev.default_base_branch && s.target_branch == prev.target_branch &&
        s.remote_tip_oid == prev.remote_tip_oid && s.upstream_tip_oid == prev.upstream_tip_oid) {
      if (clock.on) {
        emit_rr_cpu_log(fmt::format("[rr-cpu] git.summary.reuse ts_ms={} total_ms={} phases_ms=open={},refs={} repo={}",
                                    now_unix_ms(), format_ms(clock.total()), open_ms, refs_ms, repo_text));
      }
      GitSummarySnapshot copy = prev;
      copy.computed_at = Clock::now();
      return copy;
    }
  }

  bool refs_unchanged = reuse && reuse->graph_head_oid == s.head_oid &&
                        reuse->graph_remote_tip_oid == s.remote_tip_oid &&
                        reuse->graph_upstream_tip_oid == s.upstream_tip_oid;
  if (refs_unchanged) {
    s.behind_upstream = reuse->graph_behind_upstream;
    s.behind_target = reuse->graph_behind_target;
    s.ahead_of_upstream = reuse->graph_ahead_of_upstream;
  } else if (head_id) {
    auto upstream = s.upstream_tip_oid ? parse_oid(*s.upstream_tip_oid) : std::nullopt;
    if (upstream && !git_oid_equal(&*upstream, &*head_id)) {
      auto [ahead, behind] = ahead_behind(raw, *head_id, *upstream);
      s.behind_upstream = behind;
      if (s.branch && !s.branch->empty()) s.ahead_of_upstream = ahead;
    }
    if (s.target_branch) {
      auto remote = reference_commit_id(raw, "refs/remotes/origin/" + *s.target_branch);
      if (remote && !git_oid_equal(&*remote, &*head_id)) s.behind_target = ahead_behind(raw, *head_id, *remote).second;
    }
  }
  s.has_behind_upstream = s.behind_upstream > 0;
  s.has_behind_target = s.behind_target > 0;
  std::string graph_ms = clock.lap();

  if (auto stats = repo.diff_stats(s.target_branch)) {
    std::tie(s.insertions, s.deletions) = *stats;
  } else {
    std::string message(stats.error().message());
    if (git_repository_is_empty(raw) == 1 ||
        message.find("no default branch found (tried main, master, origin/HEAD)") != std::string::npos) {
      if (auto all = repo.diff_entries_and_stats(std::nullopt)) {
        s.insertions = all->additions;
        s.deletions = all->deletions;
      }
    } else {
      fs::path where = repo.work_dir().value_or(repo.git_dir());
      fmt::print(stderr, "[git] diff_stats failed for {} (target_branch={}): {}\n", where.string(),
                 optional_debug(s.target_branch), message);
    }
  }
  s.has_line_changes = s.insertions > 0 || s.deletions > 0;
  std::string diff_ms = clock.lap();

  auto statuses = repo.all_status();
  if (!statuses) {
    return util::fail("failed to collect git status for {}: {}", repo_text, statuses.error().to_string());
  }
  s.statuses_fingerprint = qz_git_types::fingerprint_file_statuses(*statuses);
  for (const auto& st : *statuses) {
    if (st.staged != qz_git_types::StagedStatus::None || st.working != qz_git_types::WorkingStatus::None) {
      ++s.changed_file_count;
    }
  }
  s.statuses = std::make_shared<const std::vector<qz_git_types::FileStatus>>(std::move(*statuses));
  std::string status_ms = clock.lap();

  if (clock.on && clock.total() >= report_threshold()) {
    emit_rr_cpu_log(fmt::format(
        "[rr-cpu] git.summary ts_ms={} total_ms={} phases_ms=open={},refs={},graph={},diff={},status={} "
        "refs_unchanged={} worktree_reused=false repo={}",
        now_unix_ms(), format_ms(clock.total()), open_ms, refs_ms, graph_ms, diff_ms, status_ms, refs_unchanged,
        repo_text));
  }
  s.computed_at = Clock::now();
  return s;
}

bool is_repo_missing_error(const util::Error& error) {
  bool open_failure = false;
  for (const auto& layer : error.chain()) open_failure = open_failure || layer.starts_with("failed to open git repo at ");
  return open_failure && chain_has_code(error, GIT_ENOTFOUND);
}

GitSummaryRefreshFailure GitSummaryRefreshFailure::from_error(const fs::path& worktree_path, const util::Error& error) {
  return {worktree_path.string(), std::string(error.message()), is_repo_missing_error(error)};
}

void GitSummaryService::announce() {
  ++version_;
  emit_(GitSummaryEvent(GitSummaryUpdated{}));
  notify_();
}

void GitSummaryService::apply_snapshot(GitSummarySnapshot snapshot) {
  bool changed = !snapshot_ || !(*snapshot_ == snapshot);
  snapshot_ = std::move(snapshot);
  if (changed) announce();
}

void GitSummaryService::set_action_button_overlay(GitActionButtonOverlay overlay) {
  if (overlay == overlay_) return;
  overlay_ = overlay;
  announce();
}

}  // namespace qz_git
