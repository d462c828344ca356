#include "git/worktree_includes.h"

#include <gtest/gtest.h>

#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitWorktreeIncludesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sb.commit_file(repo, ".gitignore", ".env\nconf/\nwt/\n", "ignores");
    sb.write(repo / ".worktreeinclude", ".env\nconf/\nconf/*.json\n");
    sb.write(repo / ".env", "root\n");
    sb.write(repo / "conf/a.json", "a");
    fs::create_directories(dest);
  }
  testing::Sandbox sb;
  fs::path repo = sb.make_repo("r");
  fs::path dest = sb.path("dest");
};

TEST_F(GitWorktreeIncludesTest, NeverOverwritesOrWritesThroughLinks) {
  sb.write(dest / ".env", "mine\n");
  sb.write(sb.path("outside/keep"), "k");
  fs::create_directory_symlink(sb.path("outside"), dest / "conf");
  auto report = copy_worktree_includes(repo, dest);
  EXPECT_TRUE(report.copied.empty());
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0].first, "conf/a.json");
  EXPECT_EQ(report.errors[0].second, "destination path contains symlink: " + (dest / "conf").string());
  EXPECT_EQ(sb.read(dest / ".env"), "mine\n");
  EXPECT_FALSE(fs::exists(sb.path("outside/a.json")));
}

TEST_F(GitWorktreeIncludesTest, ExistingLinkAtTheFileIsLeftAlone) {
  fs::create_symlink(sb.path("nowhere"), dest / ".env");
  auto report = copy_worktree_includes(repo, dest);
  EXPECT_EQ(report.copied, std::vector<fs::path>{"conf/a.json"});
  EXPECT_TRUE(report.errors.empty());
  EXPECT_TRUE(fs::is_symlink(dest / ".env"));
  EXPECT_FALSE(fs::exists(sb.path("nowhere")));
}

TEST_F(GitWorktreeIncludesTest, DoesNotWalkIntoAWorktreeInsideTheCheckout) {
  fs::path inner = repo / "wt";
  fs::create_directories(inner);
  auto report = copy_worktree_includes(repo, inner);
  EXPECT_EQ(report.copied.size(), 2u);
  EXPECT_FALSE(fs::exists(inner / "wt"));
}

TEST_F(GitWorktreeIncludesTest, BadOrMissingIncludeFileCopiesNothing) {
  sb.write(repo / ".worktreeinclude", ".env\n[broken\n");
  EXPECT_TRUE(copy_worktree_includes(repo, dest).copied.empty());
  fs::remove(repo / ".worktreeinclude");
  EXPECT_TRUE(copy_worktree_includes(repo, dest).copied.empty());
  EXPECT_FALSE(fs::exists(dest / ".env"));
}

}  // namespace
}  // namespace qz_git
