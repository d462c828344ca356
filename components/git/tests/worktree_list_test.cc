#include <gtest/gtest.h>

#include "git/worktree_ops.h"
#include "git2_util.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitWorktreeListTest : public ::testing::Test {
 protected:
  testing::Sandbox sb;
};

TEST_F(GitWorktreeListTest, ListsMainThenLinkedWorktrees) {
  fs::path repo = sb.make_repo("r");
  fs::create_directories(sb.path("managed"));
  fs::create_directory_symlink(sb.path("managed"), sb.path("managed-link"));
  sb.git(repo, {"worktree", "add", "-q", "-b", "inside", sb.path("managed/inside").string()});
  sb.git(repo, {"worktree", "add", "-q", "-b", "outside", sb.path("elsewhere/outside").string()});
  sb.git(repo, {"worktree", "add", "-q", "-b", "gone", sb.path("managed/gone").string()});
  fs::remove_all(sb.path("managed/gone"));
  sb.git(repo, {"checkout", "-q", "--detach", "HEAD"});

  auto list = list_worktrees_for_repo(repo, sb.path("managed-link"));
  ASSERT_TRUE(list) << list.error().to_string();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].name, "main");
  EXPECT_EQ((*list)[0].branch, "HEAD");
  EXPECT_TRUE((*list)[0].is_main);
  EXPECT_TRUE((*list)[0].last_modified.has_value());
  std::map<std::string, WorktreeInfo> by_name;
  for (const auto& info : *list) by_name[info.name] = info;
  EXPECT_EQ(by_name["inside"].branch, "inside");
  EXPECT_FALSE(by_name["inside"].is_external);
  EXPECT_TRUE(by_name["outside"].is_external);
  EXPECT_FALSE(by_name.contains("gone"));

  auto bad = list_worktrees_for_repo(sb.path("nope"), std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "failed to open repo at " + sb.path("nope").string());
}

TEST_F(GitWorktreeListTest, LastModifiedSkipsCheckouts) {
  fs::path repo = sb.make_repo("r");  // commit at 2024-01-01
  ::setenv("GIT_COMMITTER_DATE", "2024-03-01T00:00:00Z", 1);
  sb.git(repo, {"checkout", "-q", "-b", "other"});
  auto r = open_repo_plain(repo);
  auto t = worktree_last_modified(r->get());
  ASSERT_TRUE(t);
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*t), 1704067200);  // the commit, not the checkout

  ::setenv("GIT_COMMITTER_DATE", "2024-02-01T00:00:00Z", 1);
  sb.git(repo, {"reset", "-q", "--soft", "HEAD"});
  t = worktree_last_modified(r->get());
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*t), 1706745600);

  fs::path empty = sb.path("empty");
  fs::create_directories(empty);
  sb.git(empty, {"init", "-q"});
  EXPECT_FALSE(worktree_last_modified(open_repo_plain(empty)->get()));
}

TEST_F(GitWorktreeListTest, GitBackedInfo) {
  WorktreeInfo info{"main", "/x/y", "main", true, false, std::nullopt};
  EXPECT_TRUE(worktree_info_is_git_backed(info));
  info.branch = "/x/y";
  EXPECT_FALSE(worktree_info_is_git_backed(info));
  info.branch = "Git unavailable";
  EXPECT_FALSE(worktree_info_is_git_backed(info));
}

TEST_F(GitWorktreeListTest, DefaultBranchAndOriginHead) {
  fs::path clone = sb.make_clone("c");
  sb.git(clone, {"push", "-q", "origin", "main:develop"});
  sb.git(clone, {"fetch", "-q"});
  sb.git(clone, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/develop"});
  EXPECT_EQ(detect_default_branch(clone), "develop");
  EXPECT_TRUE(any_remote_exists(clone));

  // A missing origin/HEAD is restored once; within the re-check period a
  // second call does not ask again.
  sb.git(clone, {"remote", "set-head", "origin", "-d"});
  EXPECT_EQ(detect_default_branch(clone), "main");
  ensure_origin_head(clone);
  EXPECT_EQ(sb.git(clone, {"symbolic-ref", "refs/remotes/origin/HEAD"}), "refs/remotes/origin/main");
  sb.git(clone, {"remote", "set-head", "origin", "-d"});
  ensure_origin_head(clone);
  EXPECT_NE(sb.git_status(clone, {"symbolic-ref", "-q", "refs/remotes/origin/HEAD"}), 0);

  fs::path local = sb.make_repo("local");
  ensure_origin_head(local);  // no origin: nothing, no error
  EXPECT_FALSE(any_remote_exists(local));
  EXPECT_EQ(detect_default_branch(local), "main");
}

}  // namespace
}  // namespace qz_git
