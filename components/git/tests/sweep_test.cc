#include <gtest/gtest.h>

#include "git/detail_service.h"
#include "git/summary_service.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;
using qz_git_types::DiffMode;

class GitSummarySweepTest : public ::testing::Test {
 protected:
  testing::Sandbox sb;
  fs::path clone = sb.make_clone("c");
};

TEST_F(GitSummarySweepTest, FreshCloneOnItsDefaultBranch) {
  auto s = sweep_summary_once(clone, std::nullopt, std::nullopt);
  ASSERT_TRUE(s) << s.error().to_string();
  EXPECT_EQ(s->branch, "main");
  EXPECT_EQ(s->default_base_branch, "main");
  EXPECT_EQ(s->target_branch, "main");
  EXPECT_EQ(s->head_oid, sb.git(clone, {"rev-parse", "HEAD"}));
  EXPECT_EQ(s->remote_tip_oid, s->head_oid);
  EXPECT_EQ(s->upstream_tip_oid, s->head_oid);
  EXPECT_EQ(s->behind_target, 0u);
  EXPECT_EQ(s->ahead_of_upstream, 0u);
  EXPECT_EQ(s->changed_file_count, 0u);
  ASSERT_TRUE(s->reuse_key && s->reuse_key->index_stat);
}

TEST_F(GitSummarySweepTest, CountsAndLines) {
  fs::path other = sb.path("other");
  sb.git(sb.root(), {"clone", "-q", sb.path("c.git").string(), other.string()});
  sb.commit_file(other, "theirs.txt", "t\n", "theirs");
  sb.git(other, {"push", "-q", "origin", "main"});
  sb.git(clone, {"fetch", "-q"});
  sb.commit_file(clone, "mine.txt", "a\nb\n", "mine");
  sb.write(clone / "README.md", "changed\n");
  sb.write(clone / "new.txt", "1\n2\n3\n");
  auto s = sweep_summary_once(clone, std::nullopt, std::nullopt);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ahead_of_upstream, 1u);
  EXPECT_EQ(s->behind_upstream, 1u);
  EXPECT_EQ(s->behind_target, 1u);
  EXPECT_TRUE(s->has_behind_target);
  EXPECT_EQ(s->changed_file_count, 2u);
  EXPECT_EQ(s->insertions, 2u + 1u + 3u);  // mine.txt, README.md, new.txt against the merge base
  EXPECT_EQ(s->deletions, 1u);
}

TEST_F(GitSummarySweepTest, ReuseWhenNothingChangedAndRecomputeAfterStaging) {
  auto first = sweep_summary_once(clone, std::nullopt, std::nullopt);
  ASSERT_TRUE(first);
  SummaryReuseContext ctx;
  ctx.previous = *first;
  ctx.previous->insertions = 42;  // marks the reused copy
  auto reused = sweep_summary_once(clone, std::nullopt, ctx);
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->insertions, 42u);

  sb.write(clone / "README.md", "staged\n");
  sb.git(clone, {"add", "README.md"});
  auto fresh = sweep_summary_once(clone, std::nullopt, ctx);
  EXPECT_EQ(fresh->insertions, 1u);
  EXPECT_EQ(fresh->changed_file_count, 1u);
}

TEST_F(GitSummarySweepTest, EmptyRepositoryDetachedHeadAndMissingWorktree) {
  fs::path empty = sb.path("empty");
  fs::create_directories(empty);
  sb.git(empty, {"init", "-q", "-b", "main"});
  sb.write(empty / "a.txt", "1\n2\n");
  auto e = sweep_summary_once(empty, std::nullopt, std::nullopt);
  ASSERT_TRUE(e) << e.error().to_string();
  EXPECT_FALSE(e->head_oid);
  EXPECT_EQ(e->insertions, 2u);

  sb.git(clone, {"checkout", "-q", "--detach", "HEAD"});
  auto d = sweep_summary_once(clone, std::nullopt, std::nullopt);
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->branch);
  EXPECT_EQ(d->ahead_of_upstream, 0u);

  fs::path gone = sb.path("gone");
  auto missing = sweep_summary_once(gone, std::nullopt, std::nullopt);
  ASSERT_FALSE(missing);
  auto failure = GitSummaryRefreshFailure::from_error(gone, missing.error());
  EXPECT_EQ(failure.message, "failed to open git repo at " + gone.string());
  EXPECT_TRUE(failure.repo_missing);
  EXPECT_FALSE(is_repo_missing_error(util::Error("failed to open git repo at x")));
}

TEST(GitSummaryService, AnnouncesOnlyRealChanges) {
  int notified = 0;
  std::vector<GitSummaryEvent> events;
  GitSummaryService service([&] { ++notified; }, [&](const GitSummaryEvent& e) { events.push_back(e); });
  GitSummarySnapshot s;
  s.branch = "main";
  service.apply_snapshot(s);
  EXPECT_EQ(service.version(), 1u);
  s.computed_at += std::chrono::seconds(5);
  s.reuse_key = SummaryReuseKey{};
  service.apply_snapshot(s);
  EXPECT_EQ(service.version(), 1u);
  EXPECT_EQ(service.snapshot()->computed_at, s.computed_at);
  s.insertions = 3;
  service.apply_snapshot(s);
  EXPECT_EQ(service.version(), 2u);
  service.set_action_button_overlay({});
  EXPECT_EQ(service.version(), 2u);
  service.set_action_button_overlay({1, 7, 0, 0});
  EXPECT_EQ(service.version(), 3u);
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(events.size(), 3u);
}

class GitDetailSweepTest : public ::testing::Test {
 protected:
  testing::Sandbox sb;
  fs::path clone = sb.make_clone("c");
};

TEST_F(GitDetailSweepTest, FreshBranchHasNoCommittedChanges) {
  sb.git(clone, {"checkout", "-q", "-b", "feat"});
  sb.write(clone / "wip.txt", "w\n");
  auto s = sweep_detail_once(clone, "main", DiffMode::branch_comparison("main"));
  ASSERT_TRUE(s) << s.error().to_string();
  EXPECT_TRUE(s->committed_stats.empty());
  EXPECT_TRUE(s->combined_stats.empty());
  EXPECT_EQ(s->diff_base_oid, sb.git(clone, {"rev-parse", "HEAD"}));
  ASSERT_EQ(s->uncommitted_stats.size(), 1u);
  EXPECT_EQ(s->uncommitted_entries[0].first.path, "wip.txt");
  EXPECT_EQ(s->unstaged_files.size(), 1u);
  EXPECT_EQ(s->branches.size(), 2u);
}

TEST_F(GitDetailSweepTest, BranchComparisonPinsTheForkPoint) {
  std::string fork = sb.git(clone, {"rev-parse", "HEAD"});
  sb.git(clone, {"checkout", "-q", "-b", "feat"});
  sb.commit_file(clone, "f.txt", "f\n", "feature work");
  auto s = sweep_detail_once(clone, "main", DiffMode::branch_comparison("main"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->diff_base_oid, fork);
  ASSERT_EQ(s->committed_stats.size(), 1u);
  EXPECT_EQ(s->combined_stats.size(), 1u);
  EXPECT_NE(sb.read(clone / ".git/quorvex-fork-pin").find(fork), std::string::npos);

  // The target takes the branch over (fast-forward): the pin keeps showing it.
  sb.git(clone, {"push", "-q", "origin", "feat:main"});
  sb.git(clone, {"fetch", "-q"});
  auto after = sweep_detail_once(clone, "main", DiffMode::branch_comparison("main"));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->diff_base_oid, fork);
  EXPECT_EQ(after->committed_stats.size(), 1u);

  auto again = sweep_detail_once(clone, "main", DiffMode::branch_comparison("main"));
  EXPECT_EQ(again->fingerprint, after->fingerprint);
}

TEST_F(GitDetailSweepTest, StaleMergeBaseUsesTargetTip) {
  sb.git(clone, {"checkout", "-q", "-b", "feat"});
  sb.commit_file(clone, "a.txt", "a\n", "a");
  sb.commit_file(clone, "b.txt", "b\n", "b");
  // The target squash-merges both files and moves on.
  fs::path other = sb.path("other");
  sb.git(sb.root(), {"clone", "-q", sb.path("c.git").string(), other.string()});
  sb.write(other / "a.txt", "a\n");
  sb.write(other / "b.txt", "b\n");
  sb.git(other, {"add", "."});
  sb.git(other, {"commit", "-q", "-m", "squash"});
  sb.commit_file(other, "later.txt", "l\n", "later");
  sb.git(other, {"push", "-q", "origin", "main"});
  sb.git(clone, {"fetch", "-q"});
  auto s = sweep_detail_once(clone, "main", DiffMode::branch_comparison("main"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->diff_base_oid, sb.git(clone, {"rev-parse", "origin/main"}));
  ASSERT_EQ(s->committed_stats.size(), 1u);  // only later.txt differs, as a deletion
  EXPECT_EQ(s->committed_stats[0].file, "later.txt");
}

TEST_F(GitDetailSweepTest, WorkingDirectoryMode) {
  sb.write(clone / "README.md", "x\n");
  sb.git(clone, {"add", "README.md"});
  sb.write(clone / "n.txt", "n\n");
  auto s = sweep_detail_once(clone, std::nullopt, DiffMode::working_directory());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->committed_stats.size(), 2u);    // HEAD -> work tree
  EXPECT_EQ(s->uncommitted_stats.size(), 1u);  // index -> work tree
  EXPECT_TRUE(s->combined_stats.empty());
  EXPECT_EQ(s->staged_files.size(), 1u);
  EXPECT_FALSE(sweep_detail_once(sb.path("gone"), std::nullopt, DiffMode::working_directory()));
}

TEST(GitDetailService, AcceptsByGeneration) {
  int changes = 0;
  GitDetailService service([&] { ++changes; }, [] {});
  GitDetailSnapshot s;
  s.fingerprint = 1;
  EXPECT_TRUE(service.apply_snapshot_for_generation(5, s));
  EXPECT_FALSE(service.apply_snapshot_for_generation(4, s));
  EXPECT_EQ(service.generation(), 5u);
  EXPECT_TRUE(service.apply_snapshot_for_generation(6, s));
  EXPECT_EQ(service.generation(), 6u);
  EXPECT_EQ(service.version(), 1u);  // same content: stored silently
  s.fingerprint = 2;
  EXPECT_TRUE(service.apply_snapshot_for_generation(6, s));
  EXPECT_EQ(service.version(), 2u);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace qz_git
