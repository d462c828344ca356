#include "git/repo.h"

#include <gtest/gtest.h>

#include "git2_util.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitRepoTest : public ::testing::Test {
 protected:
  testing::Sandbox sb;
};

TEST_F(GitRepoTest, OpensFromADeepPathAndFailsOutside) {
  fs::path repo = sb.make_repo("r");
  fs::create_directories(repo / "a/b/c");
  auto opened = GitRepo::open(repo / "a/b/c");
  ASSERT_TRUE(opened) << opened.error().to_string();
  EXPECT_EQ(fs::canonical(*opened->work_dir()), fs::canonical(repo));

  auto outside = GitRepo::open(sb.path("home"));
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().message(), "failed to open git repo at " + sb.path("home").string());
}

TEST_F(GitRepoTest, MainRepoPathOfLinkedWorktree) {
  fs::path repo = sb.make_repo("r");
  sb.git(repo, {"worktree", "add", "-q", "-b", "feat", sb.path("wt").string()});
  auto wt = GitRepo::open(sb.path("wt"));
  ASSERT_TRUE(wt);
  EXPECT_EQ(wt->main_repo_path(), fs::canonical(repo));
  EXPECT_EQ(resolve_branch_name(*wt), "feat");
  auto main = GitRepo::open(repo);
  EXPECT_EQ(fs::canonical(main->main_repo_path()), fs::canonical(repo));
}

TEST_F(GitRepoTest, BranchNameOnUnbornDetachedAndRebase) {
  fs::path empty = sb.path("empty");
  fs::create_directories(empty);
  sb.git(empty, {"init", "-q", "-b", "trunk"});
  EXPECT_EQ(resolve_branch_name(*GitRepo::open(empty)), "trunk");

  fs::path repo = sb.make_repo("r");
  sb.git(repo, {"checkout", "-q", "-b", "topic"});
  sb.commit_file(repo, "README.md", "topic\n", "topic change");
  sb.git(repo, {"checkout", "-q", "main"});
  sb.commit_file(repo, "README.md", "main\n", "main change");
  sb.git(repo, {"checkout", "-q", "topic"});
  EXPECT_NE(sb.git_status(repo, {"rebase", "main"}), 0);  // stops in a conflict
  EXPECT_EQ(resolve_branch_name(*GitRepo::open(repo)), "topic");
  sb.git(repo, {"rebase", "--abort"});

  sb.git(repo, {"checkout", "-q", "--detach", "HEAD"});
  EXPECT_EQ(resolve_branch_name(*GitRepo::open(repo)), std::nullopt);
}

TEST_F(GitRepoTest, DefaultBaseBranchPreference) {
  fs::path clone = sb.make_clone("c");
  sb.git(clone, {"checkout", "-q", "-b", "develop"});
  sb.git(clone, {"push", "-q", "origin", "develop"});
  sb.git(clone, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/develop"});
  EXPECT_EQ(GitRepo::open(clone)->default_base_branch_name(), "develop");

  fs::path local = sb.path("local");
  fs::create_directories(local);
  sb.git(local, {"init", "-q", "-b", "master"});
  sb.commit_file(local, "f", "x\n", "one");
  EXPECT_EQ(GitRepo::open(local)->default_base_branch_name(), "master");
  sb.git(local, {"branch", "-m", "master", "other"});
  EXPECT_EQ(GitRepo::open(local)->default_base_branch_name(), std::nullopt);
}

TEST_F(GitRepoTest, BranchCommitPrefersOrigin) {
  fs::path clone = sb.make_clone("c");
  std::string origin_main = sb.git(clone, {"rev-parse", "origin/main"});
  sb.commit_file(clone, "local.txt", "l\n", "local only");
  auto repo = GitRepo::open(clone);
  for (const char* name : {"main", "origin/main", "refs/remotes/origin/main"}) {
    auto oid = repo->resolve_branch_commit(name);
    ASSERT_TRUE(oid) << name;
    EXPECT_EQ(oid_hex(*oid), origin_main) << name;
  }
  EXPECT_FALSE(repo->resolve_branch_commit("missing"));
}

TEST_F(GitRepoTest, MergeBaseTreeFailsForUnrelatedHistory) {
  fs::path repo = sb.make_repo("r");
  sb.git(repo, {"checkout", "-q", "--orphan", "other"});
  sb.git(repo, {"rm", "-q", "-rf", "."});
  sb.commit_file(repo, "x", "x\n", "unrelated");
  auto opened = GitRepo::open(repo);
  EXPECT_FALSE(opened->merge_base_tree("main"));
  sb.git(repo, {"checkout", "-q", "main"});
  EXPECT_TRUE(opened->merge_base_tree("main"));
}

}  // namespace
}  // namespace qz_git
