#include "index_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "git/repo.h"
#include "git2_util.h"
#include "parallel_workdir.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;
using qz_git_types::FileStatus;
using qz_git_types::StagedStatus;
using qz_git_types::WorkingStatus;

// Split scans (forced on this small repository) reuse a kept index; every
// change to the index file must still show in the next status.
class GitIndexCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_min_split_entries(1);
    for (int d = 0; d < 3; ++d) sb.write(repo_ / fmt::format("dir{}/f.txt", d), "f\n");
    sb.git(repo_, {"add", "-A"});
    sb.git(repo_, {"commit", "-q", "-m", "tree"});
  }
  void TearDown() override { set_min_split_entries(20000); }
  std::vector<FileStatus> status(const GitRepo& repo) {
    auto list = *repo.all_status();
    std::sort(list.begin(), list.end());
    return list;
  }

  testing::Sandbox sb;
  fs::path repo_ = sb.make_repo("r");
};

TEST_F(GitIndexCacheTest, ChangesToTheIndexShowInTheNextStatus) {
  auto repo = *GitRepo::open(repo_);
  sb.write(repo_ / "dir1/f.txt", "changed\n");
  using List = std::vector<FileStatus>;
  EXPECT_EQ(status(repo), (List{{"dir1/f.txt", StagedStatus::None, WorkingStatus::Modified}}));

  // Staged by the git program.
  sb.git(repo_, {"add", "dir1/f.txt"});
  EXPECT_EQ(status(repo), (List{{"dir1/f.txt", StagedStatus::Modified, WorkingStatus::None}}));

  // Unstaged and staged again through the same handle that read the status.
  ASSERT_TRUE(repo.unstage_file("dir1/f.txt"));
  EXPECT_EQ(status(repo), (List{{"dir1/f.txt", StagedStatus::None, WorkingStatus::Modified}}));
  sb.write(repo_ / "dir2/new.txt", "n\n");
  ASSERT_TRUE(repo.stage_file("dir2/new.txt"));
  EXPECT_EQ(status(*GitRepo::open(repo_)), (List{{"dir1/f.txt", StagedStatus::None, WorkingStatus::Modified},
                                                 {"dir2/new.txt", StagedStatus::Added, WorkingStatus::None}}));

  // Committed, with the file then changed back.
  sb.git(repo_, {"commit", "-q", "-am", "both"});
  sb.write(repo_ / "dir1/f.txt", "f\n");
  EXPECT_EQ(status(repo), (List{{"dir1/f.txt", StagedStatus::None, WorkingStatus::Modified}}));
}

TEST_F(GitIndexCacheTest, AKeptIndexIsNotSharedBetweenTwoScans) {
  auto repo = *GitRepo::open(repo_);
  KeptIndex first = take_index(repo.raw());
  KeptIndex second = take_index(repo.raw());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  git_index* kept = first.get();
  first.reset();
  EXPECT_EQ(take_index(repo.raw()).get(), kept);
}

}  // namespace
}  // namespace qz_git
