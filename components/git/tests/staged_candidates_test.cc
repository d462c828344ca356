#include "staged_candidates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "git/repo.h"
#include "git2_util.h"
#include "parallel_workdir.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;
using qz_git_types::FileStatus;

class GitStagedCandidatesTest : public ::testing::Test {
 protected:
  fs::path make_tree(const std::string& name) {
    fs::path repo = sb.make_repo(name);
    for (int d = 0; d < 3; ++d) {
      for (int f = 0; f < 2; ++f) {
        sb.write(repo / fmt::format("dir{}/f{}.txt", d, f), "top\n");
        sb.write(repo / fmt::format("dir{}/sub/f{}.txt", d, f), "deep\n");
      }
    }
    sb.git(repo, {"add", "-A"});
    sb.git(repo, {"commit", "-q", "-m", "tree"});
    return repo;
  }
  std::optional<std::vector<std::string>> candidates(const fs::path& repo) {
    auto r = *GitRepo::open(repo);
    git_index* index = nullptr;
    EXPECT_EQ(git_repository_index(&index, r.raw()), 0);
    Git2Ptr<git_index> owned(index);
    return staged_candidate_paths(r.raw(), head_tree(r.raw()).get(), index);
  }
  static std::vector<FileStatus> sorted_status(const fs::path& repo) {
    auto list = *GitRepo::open(repo)->all_status();
    std::sort(list.begin(), list.end());
    return list;
  }
  void TearDown() override { set_min_split_entries(20000); }

  testing::Sandbox sb;
};

TEST_F(GitStagedCandidatesTest, OnlyTheStagedFileIsLeftToCompare) {
  fs::path repo = make_tree("r");
  EXPECT_EQ(candidates(repo), std::vector<std::string>{});
  sb.write(repo / "dir1/sub/f1.txt", "staged\n");
  sb.git(repo, {"add", "dir1/sub/f1.txt"});
  EXPECT_EQ(candidates(repo), std::vector<std::string>{"dir1/sub/f1.txt"});
}

// Whatever is staged, the narrowed comparison finds what the full one finds.
TEST_F(GitStagedCandidatesTest, SplitStatusMatchesTheSingleScan) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> stage;
  };
  auto& s = sb;
  std::vector<Case> cases = {
      {"deep change", [&](const fs::path& r) {
         s.write(r / "dir1/sub/f1.txt", "staged\n");
         s.git(r, {"add", "-A"});
       }},
      {"folder removed", [&](const fs::path& r) { s.git(r, {"rm", "-r", "-q", "dir2"}); }},
      {"folder added", [&](const fs::path& r) {
         s.write(r / "dir1/new/n.txt", "n\n");
         s.write(r / "top/t.txt", "t\n");
         s.git(r, {"add", "-A"});
       }},
      {"file became a folder", [&](const fs::path& r) {
         fs::remove(r / "dir0/f0.txt");
         s.write(r / "dir0/f0.txt/inner.txt", "i\n");
         s.git(r, {"add", "-A"});
       }},
      {"mode change", [&](const fs::path& r) {
         ::chmod((r / "dir0/sub/f0.txt").c_str(), 0755);
         s.git(r, {"add", "-A"});
       }},
      {"intent to add", [&](const fs::path& r) {
         s.write(r / "dir2/sub/later.txt", "l\n");
         s.git(r, {"add", "-N", "dir2/sub/later.txt"});
       }},
      {"older HEAD", [&](const fs::path& r) {
         s.commit_file(r, "dir1/sub/f0.txt", "newer\n", "newer");
         s.git(r, {"reset", "-q", "--soft", "HEAD~1"});
       }},
      {"conflict", [&](const fs::path& r) {
         s.git(r, {"checkout", "-q", "-b", "other"});
         s.commit_file(r, "dir0/sub/f1.txt", "theirs\n", "theirs");
         s.git(r, {"checkout", "-q", "main"});
         s.commit_file(r, "dir0/sub/f1.txt", "ours\n", "ours");
         s.git_status(r, {"merge", "-q", "other"});
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path repo = make_tree(fmt::format("r{}", n++));
    c.stage(repo);
    set_min_split_entries(20000);
    auto single = sorted_status(repo);
    set_min_split_entries(1);
    EXPECT_EQ(sorted_status(repo), single) << c.name;
    EXPECT_FALSE(single.empty()) << c.name;
  }
}

}  // namespace
}  // namespace qz_git
