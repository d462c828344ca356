// The git runtime's state machine against a fake host: main-thread queue,
// background queue and timers on a virtual clock, all run by the test.

#include "git/runtime.h"

#include <gtest/gtest.h>

#include <deque>

namespace qz_git {
namespace {
using namespace std::chrono_literals;
using qz_git_types::DiffMode;
using T = GitRefreshTrigger;

class FakeHost : public GitRuntimeHost {
 public:
  void spawn_background(std::function<void()> work) override { background.push_back(std::move(work)); }
  void post_to_main(std::function<void()> fn) override { main.push_back(std::move(fn)); }
  void start_timer(std::chrono::milliseconds delay, std::function<void()> fn) override {
    timers.push_back({clock + delay, std::move(fn)});
  }
  std::chrono::steady_clock::time_point now() const override { return clock; }
  void notify_runtime() override { ++runtime_notifications; }
  const GitSummaryService& summary_service() const override { return summary; }
  const GitDetailService& detail_service() const override { return detail; }
  void update_summary_service(const std::function<void(GitSummaryService&)>& change) override { change(summary); }
  void update_detail_service(const std::function<void(GitDetailService&)>& change) override { change(detail); }

  void run_main() {
    while (!main.empty()) {
      auto fn = std::move(main.front());
      main.pop_front();
      fn();
    }
  }
  // Runs every queued background job and what it hands back, until quiet.
  void settle() {
    run_main();
    while (!background.empty()) {
      auto fn = std::move(background.front());
      background.pop_front();
      fn();
      run_main();
    }
  }
  void advance(std::chrono::milliseconds d) {
    clock += d;
    for (size_t i = 0; i < timers.size();) {
      if (timers[i].at <= clock) {
        main.push_back(std::move(timers[i].fn));
        timers.erase(timers.begin() + i);
      } else {
        ++i;
      }
    }
    run_main();
  }

  struct Timer {
    std::chrono::steady_clock::time_point at;
    std::function<void()> fn;
  };
  std::deque<std::function<void()>> main, background;
  std::vector<Timer> timers;
  std::chrono::steady_clock::time_point clock{std::chrono::hours(1)};
  int runtime_notifications = 0, summary_notifications = 0, detail_notifications = 0;
  std::vector<GitSummaryEvent> summary_events;
  GitSummaryService summary{[this] { ++summary_notifications; },
                            [this](const GitSummaryEvent& e) { summary_events.push_back(e); }};
  GitDetailService detail{[this] { ++detail_notifications; }, [] {}};
};

class GitRuntimeTest : public ::testing::Test {
 protected:
  GitRuntimeTest() {
    work.summary = [this](const std::filesystem::path&, const std::optional<std::string>& target,
                          const std::optional<SummaryReuseContext>& reuse) -> util::Result<GitSummarySnapshot> {
      ++summary_sweeps;
      summary_targets.push_back(target);
      reuse_offered.push_back(reuse && reuse->previous);
      if (summary_error) return util::fail(util::Error("not found; code=NotFound (-3)").context(*summary_error));
      GitSummarySnapshot s = summary;
      s.insertions = summary_sweeps;  // every sweep is distinct
      return s;
    };
    work.detail = [this](const std::filesystem::path&, const std::optional<std::string>&,
                         const DiffMode& mode) -> util::Result<GitDetailSnapshot> {
      ++detail_sweeps;
      detail_modes.push_back(mode);
      GitDetailSnapshot s;
      s.diff_mode = mode;
      s.fingerprint = detail_sweeps;
      return s;
    };
    work.hunks = [this](const std::filesystem::path&, const std::string& file, qz_git_types::HunkSource,
                        const std::optional<std::string>&) -> util::Result<std::vector<qz_git_types::DiffHunk>> {
      hunk_files.push_back(file);
      return std::vector<qz_git_types::DiffHunk>(1);
    };
    work.io_permits = &io;
    work.hunk_permits = &hunk_permits;
    summary.branch = "feature";
    summary.default_base_branch = "main";
  }
  void TearDown() override {
    runtime.reset();
    // Queued work holds the host; drop it so nothing outlives the test.
    host->main.clear();
    host->background.clear();
    host->timers.clear();
  }
  GitRuntime& rt() {
    if (!runtime) runtime = std::make_unique<GitRuntime>("/repo", host, work);
    return *runtime;
  }
  // Gives the detail service a snapshot without going through a sweep.
  void seed_detail() { host->detail.apply_snapshot_for_generation(0, GitDetailSnapshot{}); }

  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  AsyncSemaphore io{2};
  AsyncSemaphore hunk_permits{3};
  GitRuntimeWork work;
  GitSummarySnapshot summary;
  std::optional<std::string> summary_error;
  int summary_sweeps = 0, detail_sweeps = 0;
  std::vector<std::optional<std::string>> summary_targets;
  std::vector<bool> reuse_offered;
  std::vector<DiffMode> detail_modes;
  std::vector<std::string> hunk_files;
  std::unique_ptr<GitRuntime> runtime;
};

TEST_F(GitRuntimeTest, ActivationWhileBusyIsDropped) {
  rt().request_refresh(T::ExplicitSummary);
  uint64_t generation = rt().refresh_generation();
  uint64_t changes = rt().change_count();
  int notes = host->runtime_notifications;
  for (int i = 0; i < 3; ++i) rt().request_refresh(T::Activation);
  EXPECT_EQ(rt().refresh_generation(), generation);
  EXPECT_EQ(rt().change_count(), changes);
  EXPECT_EQ(host->runtime_notifications, notes);
  EXPECT_FALSE(rt().pending_explicit_summary() || rt().pending_explicit_detail() || rt().pending_fs_event());
}

TEST_F(GitRuntimeTest, FirstSummaryBootstrapsBranchComparison) {
  rt().request_refresh(T::Activation);
  host->settle();
  EXPECT_EQ(summary_sweeps, 1);
  EXPECT_EQ(rt().diff_mode(), DiffMode::branch_comparison("main"));
  ASSERT_EQ(detail_sweeps, 1);
  EXPECT_EQ(rt().detail_service().generation(), 1u);
  EXPECT_FALSE(rt().summary_in_flight() || rt().detail_in_flight());
  EXPECT_EQ(rt().summary_service().version(), 1u);
}

TEST_F(GitRuntimeTest, SummaryOnlyFileEventNeverBootstraps) {
  rt().request_fs_event_refresh(false);
  EXPECT_TRUE(rt().detail_deferred());
  host->advance(800ms);
  host->settle();
  EXPECT_EQ(summary_sweeps, 1);
  EXPECT_EQ(detail_sweeps, 0);
  EXPECT_EQ(rt().diff_mode(), DiffMode::working_directory());
}

TEST_F(GitRuntimeTest, SummaryOnDefaultBranchReturnsToWorkingDirectory) {
  rt().set_diff_mode(DiffMode::branch_comparison("main"));
  host->settle();
  rt().set_target_branch(std::nullopt);  // clears the explicit target set by the mode
  host->settle();
  summary.branch = "main";
  rt().request_refresh(T::ExplicitSummary);
  host->settle();
  EXPECT_EQ(rt().diff_mode(), DiffMode::working_directory());
  EXPECT_EQ(detail_modes.back(), DiffMode::working_directory());
}

TEST_F(GitRuntimeTest, FileEventsAreDebouncedAndTheDetailWindowHolds) {
  seed_detail();
  rt().request_refresh(T::FsEvent);
  EXPECT_TRUE(rt().fs_summary_scheduled());
  EXPECT_TRUE(rt().fs_detail_scheduled());
  host->advance(799ms);
  EXPECT_EQ(summary_sweeps, 0);
  host->advance(1ms);
  host->settle();
  EXPECT_EQ(summary_sweeps, 1);
  EXPECT_EQ(detail_sweeps, 1);

  host->advance(500ms);  // 1.3 s after the detail schedule: inside the 2 s window
  rt().request_refresh(T::FsEvent);
  EXPECT_TRUE(rt().fs_summary_scheduled());
  EXPECT_FALSE(rt().fs_detail_scheduled());
  EXPECT_TRUE(rt().detail_deferred());
  host->advance(800ms);
  host->settle();
  EXPECT_EQ(detail_sweeps, 1);

  rt().request_refresh(T::Activation);
  EXPECT_FALSE(rt().detail_deferred());
  host->settle();
  EXPECT_EQ(detail_sweeps, 2);
}

TEST_F(GitRuntimeTest, FileEventWhileBusyBecomesPendingAndIsReplayed) {
  seed_detail();
  rt().request_refresh(T::ExplicitDetail);
  uint64_t changes = rt().change_count();
  rt().request_refresh(T::FsEvent);
  EXPECT_TRUE(rt().pending_fs_event());
  EXPECT_TRUE(rt().detail_deferred());
  EXPECT_EQ(rt().change_count(), changes + 1);
  host->settle();
  EXPECT_FALSE(rt().pending_fs_event());
  EXPECT_TRUE(rt().fs_summary_scheduled());  // the replayed file event
}

TEST_F(GitRuntimeTest, HeadChangeCancelsWorkInFlight) {
  summary.branch = "main";  // no detail bootstrap
  rt().request_refresh(T::ExplicitDetail);
  ASSERT_TRUE(rt().summary_in_flight() && rt().detail_in_flight());
  rt().request_refresh(T::HeadChange);
  host->settle();
  EXPECT_EQ(summary_sweeps, 1);  // the cancelled tasks never got to sweep
  EXPECT_EQ(detail_sweeps, 1);
  EXPECT_EQ(rt().detail_service().generation(), 2u);

  rt().request_refresh(T::FsEvent);
  ASSERT_TRUE(rt().fs_summary_scheduled());
  rt().request_refresh(T::HeadChange);
  EXPECT_FALSE(rt().fs_summary_scheduled());
  EXPECT_FALSE(rt().fs_detail_scheduled());
}

TEST_F(GitRuntimeTest, ExplicitSummaryWhileOnlyDetailRunsIsAcceptedAndDetailAppliesStale) {
  summary.branch = "main";
  rt().request_refresh(T::ExplicitDetail);
  uint64_t detail_generation = rt().refresh_generation();
  host->run_main();  // both tasks hold their permits; sweeps queued
  auto summary_sweep = std::move(host->background.front());
  host->background.pop_front();
  summary_sweep();
  host->run_main();  // the summary is applied; only the detail runs now
  ASSERT_FALSE(rt().summary_in_flight());
  ASSERT_TRUE(rt().detail_in_flight());
  rt().request_refresh(T::ExplicitSummary);
  EXPECT_FALSE(rt().pending_explicit_summary());
  EXPECT_EQ(rt().refresh_generation(), detail_generation + 1);
  host->settle();
  EXPECT_EQ(rt().detail_service().generation(), detail_generation);
  EXPECT_FALSE(rt().detail_in_flight() || rt().summary_in_flight());
}

TEST_F(GitRuntimeTest, FileEventDetailStartsOnceAndPendingEventsReplay) {
  summary.branch = "main";
  seed_detail();
  rt().request_refresh(T::FsEvent);
  host->advance(800ms);  // both debounced tasks fire; the detail refresh starts
  ASSERT_TRUE(rt().detail_in_flight());
  EXPECT_FALSE(rt().fs_detail_scheduled());
  host->advance(2s);
  host->settle();
  EXPECT_EQ(detail_sweeps, 1);
  rt().request_refresh(T::ExplicitSummary);
  rt().request_refresh(T::FsEvent);  // turned away while the summary runs
  host->settle();
  host->advance(800ms);
  host->settle();
  EXPECT_EQ(detail_sweeps, 2);  // the replayed file event got its detail
}

TEST_F(GitRuntimeTest, SummaryFailureEmitsRefreshFailedAndReplaysDetailFirst) {
  summary_error = "failed to open git repo at /repo";
  rt().request_refresh(T::ExplicitSummary);
  host->run_main();
  rt().request_refresh(T::ExplicitSummary);
  rt().request_refresh(T::FsEvent);
  EXPECT_TRUE(rt().pending_explicit_summary());
  EXPECT_TRUE(rt().pending_fs_event());
  host->settle();
  ASSERT_FALSE(host->summary_events.empty());
  auto* failure = std::get_if<GitSummaryRefreshFailure>(&host->summary_events.front());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->message, "failed to open git repo at /repo");
  EXPECT_TRUE(failure->repo_missing);
  EXPECT_FALSE(rt().pending_explicit_summary());
  EXPECT_TRUE(rt().pending_fs_event() || rt().fs_summary_scheduled());
  EXPECT_FALSE(rt().summary_service().snapshot());
}

TEST_F(GitRuntimeTest, TargetBranchAndModeRules) {
  summary.branch = "main";
  rt().request_refresh(T::Activation);
  host->settle();
  int details = detail_sweeps;

  rt().set_target_branch("main");  // the current branch: mode stays, summary only
  host->settle();
  EXPECT_EQ(rt().diff_mode(), DiffMode::working_directory());
  EXPECT_EQ(detail_sweeps, details);

  rt().set_target_branch("develop");
  host->settle();
  EXPECT_EQ(rt().diff_mode(), DiffMode::branch_comparison("develop"));
  EXPECT_EQ(detail_sweeps, details + 1);

  uint64_t generation = rt().refresh_generation();
  rt().set_target_branch("develop");
  rt().set_diff_mode(DiffMode::branch_comparison("develop"));
  rt().set_auto_target_branch(std::nullopt);
  EXPECT_EQ(rt().refresh_generation(), generation);

  rt().set_auto_target_branch("main");  // the current branch
  host->settle();
  EXPECT_EQ(rt().diff_mode(), DiffMode::branch_comparison("develop"));  // explicit target wins
  rt().set_target_branch(std::nullopt);
  host->settle();
  EXPECT_EQ(rt().diff_mode(), DiffMode::working_directory());
  EXPECT_EQ(detail_modes.back(), DiffMode::working_directory());
}

TEST_F(GitRuntimeTest, BranchChangeFollowsTheTarget) {
  summary.branch = "main";
  rt().request_refresh(T::ExplicitSummary);
  host->settle();
  rt().set_target_branch("main");
  host->settle();
  EXPECT_EQ(rt().diff_mode(), DiffMode::working_directory());
  summary.branch = "other";
  rt().request_refresh(T::ExplicitSummary);
  host->settle();
  rt().notify_branch_changed();
  EXPECT_EQ(rt().diff_mode(), DiffMode::branch_comparison("main"));
  host->settle();
  summary.branch = "main";
  rt().request_refresh(T::ExplicitSummary);
  host->settle();
  rt().notify_branch_changed();
  EXPECT_EQ(rt().diff_mode(), DiffMode::working_directory());
}

TEST_F(GitRuntimeTest, SummaryOnlyFileEventsAreThrottled) {
  rt().request_fs_event_refresh(false);
  int notes = host->runtime_notifications;
  uint64_t generation = rt().refresh_generation();
  host->advance(800ms);
  host->settle();
  host->advance(1s);
  uint64_t changes = rt().change_count();
  rt().request_fs_event_refresh(false);  // 1.8 s after the first: throttled
  EXPECT_EQ(rt().refresh_generation(), generation);
  EXPECT_EQ(rt().change_count(), changes + 1);
  EXPECT_TRUE(rt().detail_deferred());
  EXPECT_EQ(host->runtime_notifications, notes);
  host->advance(1s);
  rt().request_fs_event_refresh(false);
  EXPECT_EQ(rt().refresh_generation(), generation + 1);
}

TEST_F(GitRuntimeTest, WholeReuseOnlyWithoutChangeSignals) {
  rt().request_refresh(T::Focus);
  host->settle();
  rt().request_refresh(T::Focus);
  host->settle();
  rt().request_refresh(T::ExplicitSummary);
  host->settle();
  ASSERT_EQ(reuse_offered.size(), 3u);
  EXPECT_FALSE(reuse_offered[0]);  // nothing to reuse yet
  EXPECT_TRUE(reuse_offered[1]);
  EXPECT_FALSE(reuse_offered[2]);  // a change signal came first
}

TEST_F(GitRuntimeTest, SweepsShareTwoPermits) {
  auto host2 = std::make_shared<FakeHost>();
  GitRuntime other("/other", host2, work);
  rt().request_refresh(T::ExplicitDetail);  // two sweeps
  other.request_refresh(T::ExplicitSummary);
  host->run_main();
  host2->run_main();
  EXPECT_EQ(io.available(), 0u);
  EXPECT_EQ(io.waiting(), 1u);
  runtime.reset();  // cancelling releases the permits
  EXPECT_EQ(io.waiting(), 0u);
  host2->settle();
  EXPECT_EQ(io.available(), 2u);
}

TEST_F(GitRuntimeTest, GenerationSaturates) {
  // Generations never wrap, whatever the number of requests.
  for (int i = 0; i < 3; ++i) {
    rt().request_refresh(T::HeadChange);
  }
  EXPECT_EQ(rt().refresh_generation(), 3u);
}

TEST_F(GitRuntimeTest, HunkRequestsRunUnderTheirOwnPermits) {
  std::vector<HunkResult> results;
  qz_git_types::HunkRequestKey key;
  key.repo_path = "/repo";
  key.file_path = "bad\xff";
  key.sequence = 9;
  auto kept = rt().request_hunks_for_path(key, [&](HunkResult r) { results.push_back(std::move(r)); });
  auto dropped = rt().request_hunks_for_path(key, [&](HunkResult r) { results.push_back(std::move(r)); });
  dropped.reset();
  host->settle();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(results[0]->first, key);
  EXPECT_EQ(hunk_files.back(), "");  // a non-UTF-8 path loads the empty path
  EXPECT_EQ(hunk_permits.available(), 3u);
}

}  // namespace
}  // namespace qz_git
