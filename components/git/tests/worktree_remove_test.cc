#include <gtest/gtest.h>

#include "git/worktree_ops.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitWorktreeRemoveTest : public ::testing::Test {
 protected:
  fs::path add(const std::string& name) {
    fs::path wt = sb.path("wts/" + name);
    sb.git(repo, {"worktree", "add", "-q", "-b", name, wt.string()});
    return wt;
  }
  bool listed(const std::string& name) {
    auto list = list_worktrees_for_repo(repo, std::nullopt);
    return std::any_of(list->begin(), list->end(), [&](const WorktreeInfo& i) { return i.name == name; });
  }
  testing::Sandbox sb;
  fs::path repo = sb.make_repo("r");
};

TEST_F(GitWorktreeRemoveTest, RemovesFolderAndRecord) {
  fs::path wt = add("a");
  sb.write(wt / "untracked.txt", "u");
  ASSERT_TRUE(remove_worktree_from_repo(repo, "a"));
  EXPECT_FALSE(fs::exists(wt));
  EXPECT_FALSE(fs::exists(repo / ".git/worktrees/a"));
  EXPECT_FALSE(listed("a"));
  auto missing = remove_worktree_from_repo(repo, "a");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "worktree 'a' not found");
}

TEST_F(GitWorktreeRemoveTest, HandDeletedWorktreeIsRemoved) {
  fs::path wt = add("b");
  fs::remove_all(wt);
  ASSERT_TRUE(remove_worktree_from_repo(repo, "b"));
  EXPECT_FALSE(fs::exists(repo / ".git/worktrees/b"));
}

TEST_F(GitWorktreeRemoveTest, LockedWorktreeIsRefused) {
  fs::path wt = add("c");
  sb.git(repo, {"worktree", "lock", wt.string()});
  auto r = remove_worktree_from_repo(repo, "c");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "failed to prune worktree 'c'");
  EXPECT_TRUE(fs::exists(wt / "README.md"));
}

TEST_F(GitWorktreeRemoveTest, ForeignFolderAtTheRecordedPathIsNotDeleted) {
  fs::path wt = add("d");
  fs::remove_all(wt);
  sb.write(wt / "precious.txt", "someone else's");
  auto r = remove_worktree_from_repo(repo, "d");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("refusing to delete"), std::string::npos);
  EXPECT_EQ(sb.read(wt / "precious.txt"), "someone else's");

  // A record edited to point at the main checkout is refused as well.
  fs::path other = add("e");
  sb.write(repo / ".git/worktrees/e/gitdir", (repo / ".git").string() + "\n");
  auto main_target = remove_worktree_from_repo(repo, "e");
  ASSERT_FALSE(main_target);
  EXPECT_TRUE(fs::exists(repo / "README.md"));
  EXPECT_FALSE(remove_worktree_from_repo(repo, "../.."));
}

TEST_F(GitWorktreeRemoveTest, StaleRecordsArePruned) {
  fs::path wt = add("s");
  EXPECT_FALSE(*worktree_ref_is_stale(repo, "unknown"));
  EXPECT_FALSE(*worktree_ref_is_stale(repo, "s"));
  auto valid = prune_worktree_ref(repo, "s");
  ASSERT_FALSE(valid);
  EXPECT_EQ(valid.error().message(), "failed to prune worktree ref 's'");
  fs::remove_all(wt);
  EXPECT_TRUE(*worktree_ref_is_stale(repo, "s"));
  ASSERT_TRUE(prune_worktree_ref(repo, "s"));
  EXPECT_FALSE(fs::exists(repo / ".git/worktrees/s"));
  EXPECT_TRUE(prune_worktree_ref(repo, "s"));
}

TEST_F(GitWorktreeRemoveTest, LocalBranchDeletionProtectsDefaultsAndHead) {
  sb.git(repo, {"branch", "master"});
  sb.git(repo, {"branch", "doomed"});
  sb.git(repo, {"checkout", "-q", "-b", "current"});
  for (const char* kept : {"main", "master", "current", "missing"}) EXPECT_TRUE(delete_local_branch(repo, kept)) << kept;
  EXPECT_TRUE(delete_local_branch(repo, "doomed"));
  EXPECT_EQ(sb.git(repo, {"branch", "--format=%(refname:short)"}), "current\nmain\nmaster");
}

TEST_F(GitWorktreeRemoveTest, RemoteTrackingDeletionMatchesExactNames) {
  fs::path clone = sb.make_clone("c");
  for (const char* b : {"feature", "feature-2", "team/feature"}) sb.git(clone, {"push", "-q", "origin", fmt::format("main:{}", b)});
  sb.git(clone, {"remote", "add", "upstream", sb.path("c.git").string()});
  sb.git(clone, {"fetch", "-q", "--all"});
  ASSERT_TRUE(delete_remote_tracking_branches(clone, "feature"));
  std::string left = sb.git(clone, {"branch", "-r", "--format=%(refname:short)"});
  EXPECT_EQ(left.find("origin/feature\n"), std::string::npos);
  EXPECT_EQ(left.find("upstream/feature\n"), std::string::npos);
  EXPECT_NE(left.find("origin/feature-2"), std::string::npos);
  EXPECT_NE(left.find("origin/team/feature"), std::string::npos);

  sb.git(clone, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/feature-2"});
  ASSERT_TRUE(delete_remote_tracking_branches(clone, "feature-2"));
  EXPECT_NE(sb.git(clone, {"branch", "-r"}).find("origin/feature-2"), std::string::npos);
}

}  // namespace
}  // namespace qz_git
