#include <gtest/gtest.h>

#include <algorithm>

#include "git/repo.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;
using qz_git_types::FileStatus;
using qz_git_types::StagedStatus;
using qz_git_types::WorkingStatus;

class GitStatusTest : public ::testing::Test {
 protected:
  std::vector<FileStatus> status() {
    auto repo = GitRepo::open(repo_);
    EXPECT_TRUE(repo);
    auto list = repo->all_status();
    EXPECT_TRUE(list) << list.error().to_string();
    auto out = list ? *list : std::vector<FileStatus>{};
    std::sort(out.begin(), out.end());
    return out;
  }
  GitRepo open() { return std::move(*GitRepo::open(repo_)); }

  testing::Sandbox sb;
  fs::path repo_ = sb.make_repo("r");
};

TEST_F(GitStatusTest, ReportsStagedAndWorkingStates) {
  sb.commit_file(repo_, "tracked.txt", "one\n", "add tracked");
  sb.write(repo_ / "tracked.txt", "two\n");
  sb.git(repo_, {"add", "tracked.txt"});
  sb.write(repo_ / "tracked.txt", "three\n");
  sb.write(repo_ / "added.txt", "a\n");
  sb.git(repo_, {"add", "added.txt"});
  fs::remove(repo_ / "added.txt");
  sb.write(repo_ / "newdir/a", "1");
  sb.write(repo_ / "newdir/b", "2");
  sb.write(repo_ / "newdir/sub/c", "3");

  std::vector<FileStatus> expected = {
      {"added.txt", StagedStatus::Added, WorkingStatus::Deleted},
      {"newdir/a", StagedStatus::None, WorkingStatus::Untracked},
      {"newdir/b", StagedStatus::None, WorkingStatus::Untracked},
      {"newdir/sub/c", StagedStatus::None, WorkingStatus::Untracked},
      {"tracked.txt", StagedStatus::Modified, WorkingStatus::Modified},
  };
  EXPECT_EQ(status(), expected);
}

TEST_F(GitStatusTest, IgnoredLinkToDirectoryAndEverythingBelowItAreDropped) {
  sb.commit_file(repo_, ".gitignore", "deps\n", "ignore deps");
  sb.write(sb.path("outside/lib/x.js"), "x");
  fs::create_directory_symlink(sb.path("outside"), repo_ / "deps");
  sb.write(sb.path("elsewhere/y"), "y");
  fs::create_directory_symlink(sb.path("elsewhere"), repo_ / "linked");
  auto list = status();
  EXPECT_EQ(list, (std::vector<FileStatus>{{"linked", StagedStatus::None, WorkingStatus::Untracked}}));
}

TEST_F(GitStatusTest, SparseCheckoutIsNotReportedAsDeletions) {
  sb.commit_file(repo_, "keep/a.txt", "a\n", "keep");
  sb.commit_file(repo_, "gone/b.txt", "b\n", "gone");
  sb.git(repo_, {"sparse-checkout", "init", "--cone"});
  sb.git(repo_, {"sparse-checkout", "set", "keep"});
  ASSERT_FALSE(fs::exists(repo_ / "gone/b.txt"));
  EXPECT_TRUE(status().empty());
  sb.write(repo_ / "keep/a.txt", "changed\n");
  EXPECT_EQ(status(), (std::vector<FileStatus>{{"keep/a.txt", StagedStatus::None, WorkingStatus::Modified}}));
}

TEST_F(GitStatusTest, StageAndUnstage) {
  auto repo = open();
  fs::remove(repo_ / "README.md");
  sb.write(repo_ / "new.txt", "n\n");
  ASSERT_TRUE(repo.stage_file("README.md"));
  ASSERT_TRUE(repo.stage_file("new.txt"));
  EXPECT_EQ(sb.git(repo_, {"diff", "--cached", "--name-status"}), "D\tREADME.md\nA\tnew.txt");
  ASSERT_TRUE(repo.unstage_file("new.txt"));
  EXPECT_EQ(sb.git(repo_, {"diff", "--cached", "--name-status"}), "D\tREADME.md");
  EXPECT_FALSE(repo.stage_file("no/such/file"));
}

TEST_F(GitStatusTest, UnstageWithoutCommitsKeepsTheFile) {
  fs::path empty = sb.path("empty");
  fs::create_directories(empty);
  sb.git(empty, {"init", "-q", "-b", "main"});
  sb.write(empty / "f.txt", "f\n");
  sb.git(empty, {"add", "f.txt"});
  auto repo = GitRepo::open(empty);
  ASSERT_TRUE(repo->unstage_file("f.txt"));
  EXPECT_TRUE(fs::exists(empty / "f.txt"));
  EXPECT_EQ(sb.git(empty, {"status", "--porcelain"}), "?? f.txt");
}

TEST_F(GitStatusTest, DiscardNewAndTrackedFiles) {
  auto repo = open();
  sb.write(repo_ / "tmpdir/a", "a");
  sb.write(repo_ / "tmpdir/b/c", "c");
  ASSERT_TRUE(repo.discard_file("tmpdir/a"));
  EXPECT_FALSE(fs::exists(repo_ / "tmpdir/a"));

  sb.write(repo_ / "staged-new.txt", "s\n");
  sb.git(repo_, {"add", "staged-new.txt"});
  ASSERT_TRUE(repo.discard_file("staged-new.txt"));
  EXPECT_FALSE(fs::exists(repo_ / "staged-new.txt"));
  EXPECT_EQ(sb.git(repo_, {"diff", "--cached", "--name-only"}), "");

  sb.write(repo_ / "README.md", "staged\n");
  sb.git(repo_, {"add", "README.md"});
  sb.write(repo_ / "README.md", "worktree\n");
  ASSERT_TRUE(repo.discard_file("README.md"));
  EXPECT_EQ(sb.read(repo_ / "README.md"), "hello\n");
  EXPECT_EQ(sb.git(repo_, {"status", "--porcelain", "--untracked-files=no"}), "");
}

TEST_F(GitStatusTest, DiscardingAnUntrackedLinkRemovesOnlyTheLink) {
  auto repo = open();
  sb.write(sb.path("precious/data.txt"), "keep me");
  fs::create_directory_symlink(sb.path("precious"), repo_ / "link-to-dir");
  fs::create_symlink(sb.path("precious/data.txt"), repo_ / "link-to-file");
  ASSERT_TRUE(repo.discard_file("link-to-dir")) ;
  ASSERT_TRUE(repo.discard_file("link-to-file"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(repo_ / "link-to-dir")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(repo_ / "link-to-file")));
  EXPECT_EQ(sb.read(sb.path("precious/data.txt")), "keep me");
}

TEST_F(GitStatusTest, DiscardRefusesPathsThroughALinkOrOutsideTheTree) {
  auto repo = open();
  sb.write(sb.path("precious/data.txt"), "keep me");
  fs::create_directory_symlink(sb.path("precious"), repo_ / "link");
  sb.git(repo_, {"add", "link"});
  auto through = repo.discard_file("link/data.txt");
  EXPECT_FALSE(through);
  EXPECT_EQ(sb.read(sb.path("precious/data.txt")), "keep me");
}

}  // namespace
}  // namespace qz_git
