#include "index_tree_cache.h"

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

std::optional<std::string> valid_root(const std::optional<CachedTree>& cache) {
  if (!cache || !cache->oid) return std::nullopt;
  return oid_hex(*cache->oid);
}

class GitIndexTreeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int d = 0; d < 3; ++d) {
      for (int f = 0; f < 3; ++f) sb.write(repo_ / fmt::format("dir{}/f{}.txt", d, f), fmt::format("{}\n", f));
    }
    sb.git(repo_, {"add", "-A"});
    sb.git(repo_, {"commit", "-q", "-m", "tree"});
  }
  void TearDown() override { set_min_split_entries(20000); }

  std::string head_tree_hex() { return sb.git(repo_, {"rev-parse", "HEAD^{tree}"}); }
  // The cached root of the index as the repository loads it now.
  std::optional<std::string> cached_root() {
    auto repo = *GitRepo::open(repo_);
    git_index* index = nullptr;
    EXPECT_EQ(git_repository_index(&index, repo.raw()), 0);
    Git2Ptr<git_index> owned(index);
    return valid_root(loaded_index_tree_cache(index));
  }
  std::vector<FileStatus> sorted_status() {
    auto list = *GitRepo::open(repo_)->all_status();
    std::sort(list.begin(), list.end());
    return list;
  }

  testing::Sandbox sb;
  fs::path repo_ = sb.make_repo("r");
};

TEST_F(GitIndexTreeCacheTest, RootIsHeadsTreeAfterACommitInEveryIndexVersion) {
  for (const char* version : {"2", "3", "4"}) {
    sb.git(repo_, {"update-index", "--index-version", version});
    EXPECT_EQ(cached_root(), head_tree_hex()) << "index version " << version;
  }
}

TEST_F(GitIndexTreeCacheTest, StagingInvalidatesTheRootAndACommitRestoresIt) {
  sb.write(repo_ / "dir1/f1.txt", "changed\n");
  sb.git(repo_, {"add", "dir1/f1.txt"});
  EXPECT_EQ(cached_root(), std::nullopt);
  sb.git(repo_, {"commit", "-q", "-m", "change"});
  EXPECT_EQ(cached_root(), head_tree_hex());
  // An intent-to-add entry is in the index but in no tree.
  sb.write(repo_ / "later.txt", "l\n");
  sb.git(repo_, {"add", "-N", "later.txt"});
  EXPECT_EQ(cached_root(), std::nullopt);
}

TEST_F(GitIndexTreeCacheTest, AnIndexFileReplacedAfterLoadingIsNotUsed) {
  auto repo = *GitRepo::open(repo_);
  git_index* index = nullptr;
  ASSERT_EQ(git_repository_index(&index, repo.raw()), 0);
  Git2Ptr<git_index> owned(index);
  sb.write(repo_ / "dir2/f2.txt", "changed\n");
  sb.git(repo_, {"add", "dir2/f2.txt"});
  sb.git(repo_, {"commit", "-q", "-m", "change"});
  // The file on disk holds a valid root again, but not the loaded entries.
  EXPECT_EQ(cached_root(), head_tree_hex());
  EXPECT_EQ(loaded_index_tree_cache(index), std::nullopt);
}

TEST_F(GitIndexTreeCacheTest, ParsesFoldersAndRefusesDamagedFiles) {
  std::string file = sb.read(repo_ / ".git/index");
  size_t entries = 10;  // README.md and nine files
  auto cache = index_file_tree_cache(file, entries);
  ASSERT_TRUE(valid_root(cache));
  EXPECT_EQ(cache->entries, 10);
  ASSERT_EQ(cache->children.size(), 3u);
  EXPECT_EQ(cache->children[1].name, "dir1");
  EXPECT_EQ(cache->children[1].entries, 3);
  EXPECT_FALSE(index_file_tree_cache(file, entries + 1));
  for (size_t cut : {size_t(0), size_t(11), size_t(40), file.size() / 2, file.size() - 21}) {
    EXPECT_FALSE(index_file_tree_cache(file.substr(0, cut), entries)) << "cut at " << cut;
  }
  std::string bad_magic = file;
  bad_magic[0] = 'X';
  EXPECT_FALSE(index_file_tree_cache(bad_magic, entries));
  std::string bad_version = file;
  bad_version[7] = 9;
  EXPECT_FALSE(index_file_tree_cache(bad_version, entries));
}

// The split status trusts the cached tree only where it is HEAD's.
TEST_F(GitIndexTreeCacheTest, SplitStatusMatchesTheSingleScanWhateverTheCachedRoot) {
  sb.write(repo_ / "dir0/f0.txt", "working change\n");
  sb.commit_file(repo_, "dir1/f2.txt", "committed change\n", "second");
  sb.git(repo_, {"reset", "-q", "--soft", "HEAD~1"});  // the index keeps the newer tree, valid
  ASSERT_TRUE(cached_root());
  ASSERT_NE(cached_root(), head_tree_hex());
  auto single = sorted_status();
  set_min_split_entries(1);
  auto split = sorted_status();
  EXPECT_EQ(split, single);
  EXPECT_EQ(single, (std::vector<FileStatus>{{"dir0/f0.txt", StagedStatus::None, WorkingStatus::Modified},
                                             {"dir1/f2.txt", StagedStatus::Modified, WorkingStatus::None}}));

  sb.git(repo_, {"commit", "-q", "-m", "again"});
  ASSERT_EQ(cached_root(), head_tree_hex());
  EXPECT_EQ(sorted_status(), (std::vector<FileStatus>{{"dir0/f0.txt", StagedStatus::None, WorkingStatus::Modified}}));
}

}  // namespace
}  // namespace qz_git
