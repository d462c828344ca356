#include "git/diff.h"

#include <gtest/gtest.h>

#include "git/repo.h"
#include "git2_util.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;
using qz_git_types::CommitFile;
using qz_git_types::DiffFileStatus;
using qz_git_types::DiffHunk;
using qz_git_types::DiffLineOrigin;
using qz_git_types::HunkAction;

std::string numbered(int from, int to, const std::string& suffix = "\n") {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + suffix;
  return out;
}

class GitDiffTest : public ::testing::Test {
 protected:
  GitRepo open() { return std::move(*GitRepo::open(repo)); }
  const CommitFile* find(const std::vector<CommitFile>& files, const std::string& name) {
    for (const auto& f : files) {
      if (f.file == name) return &f;
    }
    return nullptr;
  }
  testing::Sandbox sb;
  fs::path repo = sb.make_repo("r");
};

TEST_F(GitDiffTest, CountLines) {
  EXPECT_EQ(count_lines(""), 0u);
  EXPECT_EQ(count_lines("a"), 1u);
  EXPECT_EQ(count_lines("a\n"), 1u);
  EXPECT_EQ(count_lines("a\nb"), 2u);
  EXPECT_EQ(count_lines("a\r\nb\r\n"), 2u);
}

TEST_F(GitDiffTest, UntrackedFilesAreCountedFromDisk) {
  sb.write(repo / "empty.txt", "");
  sb.write(repo / "two.txt", "a\nb");
  sb.write(repo / "dir/one.txt", "x\n");
  sb.write(repo / "binary.bin", std::string("\0\x01\x02", 3));
  sb.write(repo / "latin1.txt", "caf\xe9\n");
  sb.write(repo / "exact.txt", std::string(1024 * 1024 - 1, 'x') + "\n");
  sb.write(repo / "over.txt", std::string(1024 * 1024, 'x') + "\n");
  auto r = open();
  auto files = diff_file_stats(r.raw(), nullptr, repo);
  ASSERT_TRUE(files);
  auto expect = [&](const char* name, uint64_t adds) {
    auto f = find(*files, name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->status, DiffFileStatus::Added) << name;
    EXPECT_EQ(f->additions, adds) << name;
  };
  expect("empty.txt", 0);
  expect("two.txt", 2);
  expect("dir/one.txt", 1);
  expect("binary.bin", 0);
  expect("latin1.txt", 0);
  expect("exact.txt", 1);
  expect("over.txt", 0);
  expect("README.md", 1);  // against the empty tree every file is added

  auto tree = head_tree(r.raw());
  auto stats = diff_stats_only(r.raw(), tree.get(), repo);
  ASSERT_TRUE(stats);
  EXPECT_EQ(*stats, (std::pair<uint64_t, uint64_t>(2 + 1 + 1 + 1, 0)));  // over.txt counts here
}

TEST_F(GitDiffTest, StatsAgainstBaseAndFallback) {
  sb.git(repo, {"branch", "-m", "main", "trunk"});
  auto r = open();
  auto stats = r.diff_stats(std::nullopt);
  ASSERT_FALSE(stats);
  EXPECT_EQ(stats.error().message(), "no default branch found (tried main, master, origin/HEAD)");
  auto entries = r.diff_entries_and_stats(std::nullopt);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->entries.size(), 1u);
  EXPECT_EQ(entries->entries[0].first.status, DiffFileStatus::Added);

  sb.git(repo, {"checkout", "-q", "-b", "feat"});
  sb.commit_file(repo, "README.md", "hello\nmore\n", "more");
  sb.git(repo, {"mv", "README.md", "MOVED.md"});
  auto moved = r.diff_entries_and_stats("trunk");
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->entries.size(), 2u);  // no rename detection
  EXPECT_EQ(moved->entries[0].first.path, "MOVED.md");
  EXPECT_EQ(moved->entries[0].first.status, DiffFileStatus::Added);
  EXPECT_EQ(moved->entries[1].first.status, DiffFileStatus::Deleted);
  EXPECT_EQ(*r.diff_stats("trunk"), (std::pair<uint64_t, uint64_t>(2, 1)));
  ASSERT_FALSE(moved->entries[0].second.empty());
  EXPECT_FALSE(moved->entries[0].second[0].patch().empty());
  EXPECT_EQ(r.diff_entries_and_stats("trunk")->fingerprint, moved->fingerprint);
}

TEST_F(GitDiffTest, UncommittedSplit) {
  sb.write(repo / "README.md", "hello\nstaged\n");
  sb.git(repo, {"add", "README.md"});
  sb.write(repo / "README.md", "hello\nstaged\nunstaged\n");
  sb.write(repo / "new.txt", "n\n");
  auto [staged, unstaged] = *open().uncommitted_files_split();
  EXPECT_EQ(staged, (std::vector<CommitFile>{{"README.md", DiffFileStatus::Modified, 1, 0}}));
  EXPECT_EQ(unstaged, (std::vector<CommitFile>{{"README.md", DiffFileStatus::Modified, 1, 0},
                                               {"new.txt", DiffFileStatus::Added, 1, 0}}));

  fs::path empty = sb.path("empty");
  fs::create_directories(empty);
  sb.git(empty, {"init", "-q"});
  sb.write(empty / "a", "1\n2\n");
  sb.git(empty, {"add", "a"});
  auto split = GitRepo::open(empty)->uncommitted_files_split();
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, (std::vector<CommitFile>{{"a", DiffFileStatus::Added, 2, 0}}));
}

TEST_F(GitDiffTest, SynthesizedHunkForUntrackedFile) {
  sb.write(repo / "three.txt", "a\r\nb\nc");
  auto hunks = open().diff_hunks("three.txt");
  ASSERT_TRUE(hunks);
  ASSERT_EQ(hunks->size(), 1u);
  const DiffHunk& h = (*hunks)[0];
  EXPECT_EQ(h.header, "@@ -0,0 +1,3 @@");
  EXPECT_EQ(h.new_start, 1u);
  EXPECT_EQ(h.new_lines, 3u);
  ASSERT_EQ(h.lines.size(), 3u);
  EXPECT_EQ(h.lines[0].content, "a");
  EXPECT_EQ(h.lines[2].content, "c");
  EXPECT_EQ(h.lines[1].origin, DiffLineOrigin::Addition);
}

TEST_F(GitDiffTest, ReversePatchText) {
  std::string patch =
      "diff --git a/f b/f\nnew file mode 100644\nindex 0000000..abc1234\n--- /dev/null\n+++ b/f\n"
      "@@ -3,4 +3,6 @@ fn main\n ctx\r\n+add\n-del\n\\ No newline at end of file\n";
  EXPECT_EQ(reverse_patch_text(patch),
            "diff --git a/f b/f\ndeleted file mode 100644\nindex abc1234..0000000\n--- a/f\n+++ /dev/null\n"
            "@@ -3,6 +3,4 @@ fn main\n ctx\r\n-add\n+del\n\\ No newline at end of file\n");
  EXPECT_EQ(swap_diff_prefix("/dev/null", "a/", "b/"), "/dev/null");
  EXPECT_EQ(swap_diff_prefix("x/y", "a/", "b/"), "x/y");
}

class GitApplyHunkTest : public GitDiffTest {
 protected:
  void SetUp() override {
    sb.commit_file(repo, "f.txt", numbered(1, 20), "twenty lines");
    std::string changed = numbered(1, 20);
    changed.replace(changed.find("line 2\n"), 7, "LINE 2\n");
    changed.replace(changed.find("line 18\n"), 8, "LINE 18\n");
    sb.write(repo / "f.txt", changed);
  }
  std::string cached() { return sb.git(repo, {"diff", "--cached", "--unified=0", "--no-color"}); }
  std::string worktree_diff() { return sb.git(repo, {"diff", "--unified=0", "--no-color"}); }
  DiffHunk second_hunk() {
    auto hunks = open().diff_hunks("f.txt");
    EXPECT_EQ(hunks->size(), 2u);
    return (*hunks)[1];
  }
};

TEST_F(GitApplyHunkTest, StageUnstageAndRevertOneHunk) {
  DiffHunk second = second_hunk();
  ASSERT_TRUE(open().apply_hunk("f.txt", second, HunkAction::Stage, false));
  std::string staged = cached();
  EXPECT_NE(staged.find("+LINE 18"), std::string::npos);
  EXPECT_EQ(staged.find("LINE 2\n"), std::string::npos);

  ASSERT_TRUE(open().apply_hunk("f.txt", second, HunkAction::Unstage, false));
  EXPECT_EQ(cached(), "");

  DiffHunk first = (*open().diff_hunks_unstaged("f.txt"))[0];
  ASSERT_TRUE(open().apply_hunk("f.txt", first, HunkAction::Revert, true));
  std::string left = worktree_diff();
  EXPECT_EQ(left.find("LINE 2"), std::string::npos);
  EXPECT_NE(left.find("+LINE 18"), std::string::npos);
}

TEST_F(GitApplyHunkTest, PureDeletionAndErrors) {
  sb.write(repo / "f.txt", numbered(1, 9) + numbered(11, 20));  // line 10 removed
  auto hunks = *open().diff_hunks("f.txt");
  ASSERT_EQ(hunks.size(), 1u);
  DiffHunk deletion;  // as a zero-context producer reports it
  deletion.new_start = 9;
  deletion.new_lines = 0;
  ASSERT_TRUE(open().apply_hunk("f.txt", deletion, HunkAction::Stage, false));
  EXPECT_NE(cached().find("-line 10"), std::string::npos);

  DiffHunk far;
  far.new_start = 500;
  far.new_lines = 1;
  sb.write(repo / "f.txt", numbered(1, 20) + "extra\n");
  EXPECT_EQ(open().apply_hunk("f.txt", far, HunkAction::Stage, true).error().message(),
            "no HEAD-based hunk overlaps with the selected hunk");
  EXPECT_EQ(open().apply_hunk("README.md", far, HunkAction::Stage, false).error().message(),
            "no HEAD-based changes found for 'README.md'");
}

TEST_F(GitApplyHunkTest, WholeFileCaseForUntrackedFiles) {
  sb.write(repo / "u.txt", "1\n2\n3\n");
  DiffHunk h = (*open().diff_hunks("u.txt"))[0];
  ASSERT_TRUE(open().apply_hunk("u.txt", h, HunkAction::Stage, false));
  EXPECT_NE(cached().find("+++ b/u.txt"), std::string::npos);
  auto unstaged = open().apply_hunk("u.txt", h, HunkAction::Unstage, false);
  ASSERT_TRUE(unstaged) << unstaged.error().to_string();
  EXPECT_EQ(cached().find("u.txt"), std::string::npos);
  ASSERT_TRUE(open().apply_hunk("u.txt", h, HunkAction::Revert, false));
  EXPECT_FALSE(fs::exists(repo / "u.txt"));
}

TEST_F(GitApplyHunkTest, CrlfFilesKeepTheirLineEndings) {
  sb.commit_file(repo, "crlf.txt", numbered(1, 10, "\r\n"), "crlf");
  std::string changed = numbered(1, 10, "\r\n");
  changed.replace(changed.find("line 5\r\n"), 8, "LINE 5\r\n");
  sb.write(repo / "crlf.txt", changed);
  DiffHunk h = (*open().diff_hunks("crlf.txt"))[0];
  ASSERT_TRUE(open().apply_hunk("crlf.txt", h, HunkAction::Stage, false));
  ASSERT_TRUE(open().apply_hunk("crlf.txt", h, HunkAction::Unstage, false));
  EXPECT_EQ(cached().find("crlf.txt"), std::string::npos);
  ASSERT_TRUE(open().apply_hunk("crlf.txt", h, HunkAction::Revert, false));
  EXPECT_EQ(sb.read(repo / "crlf.txt"), numbered(1, 10, "\r\n"));
}

}  // namespace
}  // namespace qz_git
