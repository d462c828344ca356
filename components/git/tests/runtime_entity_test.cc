// The git runtime wired to the UI framework, end to end on the headless test
// platform: real sweeps of a temporary repository, the deterministic
// executors and virtual time for the debounce.

#include "git/runtime_entity.h"

#include <gtest/gtest.h>

#include "duve/test_platform.h"
#include "sandbox.h"

namespace qz_git {
namespace {
using namespace std::chrono_literals;
using duve::App;
using duve::Context;
using duve::Entity;

class GitRuntimeEntityTest : public ::testing::Test {
 protected:
  template <class F>
  auto update(F&& f) {
    return cell->update(std::forward<F>(f));
  }

  GitRuntimeEntityTest() {
    repo = sandbox.make_clone("repo");
    sandbox.git(repo, {"checkout", "-q", "-b", "feature"});
    sandbox.commit_file(repo, "feature.txt", "one\n", "feature work");
    testing::Sandbox::write(repo / "README.md", "hello\nchanged\n");
    work.io_permits = &io;
    work.hunk_permits = &hunk_permits;
    runtime = update([&](App& app) { return new_git_runtime(app, repo, work); });
    summary.emplace(update([&](App& app) { return app.read_entity(*runtime).summary_service(); }));
    detail.emplace(update([&](App& app) { return app.read_entity(*runtime).detail_service(); }));
    subscriptions.push_back(update([&](App& app) {
      return app.observe(*summary, [this](Entity<GitSummaryService>, App&) {
        ++summary_notifications;
        return true;
      });
    }));
    subscriptions.push_back(update([&](App& app) {
      return app.subscribe<GitSummaryEvent>(*summary, [this](Entity<GitSummaryService>, const GitSummaryEvent& e, App&) {
        summary_events.push_back(e);
        return true;
      });
    }));
    subscriptions.push_back(update([&](App& app) {
      return app.subscribe<GitDetailChanged>(*detail, [this](Entity<GitDetailService>, const GitDetailChanged&, App&) {
        ++detail_events;
        return true;
      });
    }));
    subscriptions.push_back(update([&](App& app) {
      return app.observe(*runtime, [this](Entity<GitRuntimeModel>, App&) {
        ++runtime_notifications;
        return true;
      });
    }));
  }

  template <class F>
  void with_runtime(F&& f) {
    update([&](App& app) {
      app.update_entity(*runtime, [&](GitRuntimeModel& model, Context<GitRuntimeModel>&) { f(model.runtime()); });
    });
  }
  const GitSummaryService& summary_state() {
    return cell->borrow([&](App& app) -> const GitSummaryService& { return app.read_entity(*summary); });
  }
  const GitDetailService& detail_state() {
    return cell->borrow([&](App& app) -> const GitDetailService& { return app.read_entity(*detail); });
  }

  testing::Sandbox sandbox;
  std::filesystem::path repo;
  // Declared before the application: the runtime returns its permits when it goes.
  AsyncSemaphore io{2};
  AsyncSemaphore hunk_permits{3};
  GitRuntimeWork work;
  std::shared_ptr<duve::TestPlatform> platform = std::make_shared<duve::TestPlatform>();
  std::shared_ptr<duve::AppCell> cell = App::new_app(platform);
  std::optional<Entity<GitRuntimeModel>> runtime;
  std::optional<Entity<GitSummaryService>> summary;
  std::optional<Entity<GitDetailService>> detail;
  std::vector<duve::Subscription> subscriptions;
  int summary_notifications = 0, runtime_notifications = 0, detail_events = 0;
  std::vector<GitSummaryEvent> summary_events;
};

TEST_F(GitRuntimeEntityTest, ExplicitDetailSweepsTheRepositoryAndAnnouncesBothResults) {
  with_runtime([](GitRuntime& rt) { rt.request_refresh(GitRefreshTrigger::ExplicitDetail); });
  EXPECT_EQ(runtime_notifications, 1) << "an accepted request notifies the runtime's observers";
  EXPECT_FALSE(summary_state().snapshot()) << "nothing is applied inside the caller";
  platform->run_until_parked();

  const auto& snapshot = summary_state().snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->branch, "feature");
  EXPECT_EQ(snapshot->default_base_branch, "main");
  EXPECT_EQ(snapshot->changed_file_count, 1u);
  EXPECT_EQ(summary_notifications, 1);
  ASSERT_EQ(summary_events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<GitSummaryUpdated>(summary_events[0]));

  const auto& details = detail_state().snapshot();
  ASSERT_TRUE(details);
  ASSERT_EQ(details->uncommitted_entries.size(), 1u);
  EXPECT_EQ(details->uncommitted_entries[0].first.path, "README.md");
  EXPECT_EQ(detail_events, 1);
  update([&](App& app) {
    EXPECT_FALSE(app.read_entity(*runtime).runtime().summary_in_flight());
    EXPECT_FALSE(app.read_entity(*runtime).runtime().detail_in_flight());
  });
}

TEST_F(GitRuntimeEntityTest, OverlayChangesFromOutsideTheRuntimeAreAnnounced) {
  auto set_overlay = [&](GitActionButtonOverlay overlay) {
    update([&](App& app) {
      app.update_entity(*summary, [&](GitSummaryService& s, Context<GitSummaryService>&) {
        s.set_action_button_overlay(overlay);
      });
    });
  };
  set_overlay({.kind = 2, .token = 7});
  set_overlay({.kind = 2, .token = 7});  // unchanged: silent
  EXPECT_EQ(summary_notifications, 1);
  EXPECT_EQ(summary_events.size(), 1u);
  EXPECT_EQ(summary_state().action_button_overlay().token, 7u);
}

TEST_F(GitRuntimeEntityTest, FileEventsWaitForTheDebounceOnVirtualTime) {
  with_runtime([](GitRuntime& rt) { rt.request_refresh(GitRefreshTrigger::Activation); });
  platform->run_until_parked();
  ASSERT_TRUE(summary_state().snapshot());
  uint64_t version = summary_state().version();
  uint64_t detail_generation = detail_state().generation();

  testing::Sandbox::write(repo / "new.txt", "fresh\n");
  with_runtime([](GitRuntime& rt) { rt.request_fs_event_refresh(true); });
  platform->run_until_parked();
  EXPECT_EQ(summary_state().version(), version);
  platform->advance_clock(799ms);
  EXPECT_EQ(summary_state().version(), version) << "still inside the debounce";
  platform->advance_clock(1ms);
  EXPECT_EQ(summary_state().version(), version + 1);
  EXPECT_EQ(summary_state().snapshot()->changed_file_count, 2u);
  EXPECT_GT(detail_state().generation(), detail_generation) << "the first file event also refreshes the details";
}

TEST_F(GitRuntimeEntityTest, FailedSweepIsAnEventAndKeepsTheSnapshot) {
  with_runtime([](GitRuntime& rt) { rt.request_refresh(GitRefreshTrigger::Focus); });
  platform->run_until_parked();
  ASSERT_TRUE(summary_state().snapshot());
  summary_events.clear();

  std::filesystem::remove_all(repo);
  with_runtime([](GitRuntime& rt) { rt.request_refresh(GitRefreshTrigger::ExplicitSummary); });
  platform->run_until_parked();
  ASSERT_EQ(summary_events.size(), 1u);
  auto* failure = std::get_if<GitSummaryRefreshFailure>(&summary_events[0]);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->repo_missing);
  EXPECT_EQ(summary_state().snapshot()->branch, "feature");
}

TEST_F(GitRuntimeEntityTest, ReleasedRuntimeWithdrawsItsWaitingRefreshes) {
  // Other repositories hold both sweep permits.
  std::vector<AsyncSemaphore::Permit> held;
  auto first = io.acquire([&](AsyncSemaphore::Permit p) { held.push_back(std::move(p)); });
  auto second = io.acquire([&](AsyncSemaphore::Permit p) { held.push_back(std::move(p)); });
  with_runtime([](GitRuntime& rt) { rt.request_refresh(GitRefreshTrigger::ExplicitDetail); });
  platform->run_until_parked();
  EXPECT_EQ(io.waiting(), 2u);

  update([&](App&) { runtime.reset(); });
  platform->run_until_parked();
  EXPECT_EQ(io.waiting(), 0u);
  held.clear();
  platform->run_until_parked();
  EXPECT_EQ(io.available(), 2u);
  EXPECT_FALSE(summary_state().snapshot());
  EXPECT_FALSE(detail_state().snapshot());
}

TEST_F(GitRuntimeEntityTest, HunksOfOneFileAreAwaited) {
  auto load = update([&](App& app) {
    return app.update_entity(*runtime, [&](GitRuntimeModel& model, Context<GitRuntimeModel>&) {
      qz_git_types::HunkRequestKey key;
      key.repo_path = repo;
      key.file_path = "README.md";
      key.source = qz_git_types::HunkSource::Uncommitted;
      return model.request_hunks(key);
    });
  });
  auto task = platform->foreground_executor().spawn(std::move(load));
  platform->run_until_parked();
  ASSERT_TRUE(task.is_finished());
  HunkResult result = platform->foreground_executor().block(std::move(task));
  ASSERT_TRUE(result) << result.error().to_string();
  EXPECT_EQ(result->first.file_path, "README.md");
  ASSERT_EQ(result->second.size(), 1u);
  EXPECT_EQ(hunk_permits.available(), 3u);
}

}  // namespace
}  // namespace qz_git
