#include "parallel_workdir.h"

#include <gtest/gtest.h>

#include "git/diff.h"
#include "git/repo.h"
#include "git2_util.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

// Split scans must give exactly what one scan gives.
class GitParallelWorkdirTest : public ::testing::Test {
 protected:
  void TearDown() override { set_min_split_entries(20000); }
  testing::Sandbox sb;
};

TEST_F(GitParallelWorkdirTest, SplitScansMatchTheSingleScan) {
  fs::path repo = sb.make_repo("r");
  for (int d = 0; d < 6; ++d) {
    for (int f = 0; f < 5; ++f) sb.write(repo / fmt::format("dir{}/sub{}/f{}.txt", d, f % 2, f), fmt::format("{}\n", f));
  }
  sb.write(repo / "dir1.txt", "sorts between dir1 entries\n");
  sb.write(repo / "top.txt", "t\n");
  sb.git(repo, {"add", "-A"});
  sb.git(repo, {"commit", "-q", "-m", "tree"});
  sb.write(repo / "dir1/sub0/f0.txt", "changed\n");
  sb.write(repo / "dir1.txt", "changed too\n");
  sb.git(repo, {"add", "dir1.txt"});
  fs::remove(repo / "dir2/sub1/f1.txt");
  sb.write(repo / "dir3/new/untracked.txt", "u\nv\n");
  sb.write(repo / "newtop/x.txt", "x\n");
  sb.write(repo / "staged-new.txt", "s\n");
  sb.git(repo, {"add", "staged-new.txt"});
  fs::remove(repo / "top.txt");
  fs::create_symlink("README.md", repo / "top.txt");  // type change

  auto snapshot = [&] {
    auto r = *GitRepo::open(repo);
    auto tree = head_tree(r.raw());
    return std::tuple(*r.all_status(), *diff_file_stats_index_to_workdir(r.raw(), repo),
                      *diff_file_stats(r.raw(), tree.get(), repo), *diff_stats_only(r.raw(), tree.get(), repo));
  };
  auto single = snapshot();
  set_min_split_entries(1);
  auto r = *GitRepo::open(repo);
  auto plan = plan_split(r.raw(), repo);
  ASSERT_TRUE(plan);
  EXPECT_GT(plan->split.groups.size(), 1u);
  auto parallel = snapshot();
  EXPECT_EQ(std::get<0>(parallel), std::get<0>(single));
  EXPECT_EQ(std::get<1>(parallel), std::get<1>(single));
  EXPECT_EQ(std::get<2>(parallel), std::get<2>(single));
  EXPECT_EQ(std::get<3>(parallel), std::get<3>(single));
  EXPECT_EQ(std::get<0>(single).size(), 7u);
}

}  // namespace
}  // namespace qz_git
