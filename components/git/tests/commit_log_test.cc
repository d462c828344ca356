#include <gtest/gtest.h>

#include "capped_text.h"
#include "git/file_listing.h"
#include "git/repo.h"
#include "git2_util.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;
using qz_git_types::BranchInfo;
using qz_git_types::DiffFileStatus;

class GitCommitLogTest : public ::testing::Test {
 protected:
  GitRepo open(const fs::path& p) { return std::move(*GitRepo::open(p)); }
  testing::Sandbox sb;
  fs::path repo = sb.make_repo("r");
};

TEST_F(GitCommitLogTest, LogAgainstBranchNewestFirstWithFiles) {
  sb.git(repo, {"checkout", "-q", "-b", "feat"});
  sb.commit_file(repo, "a.txt", "1\n2\n", "add a");
  sb.commit_file(repo, "a.txt", "1\n", "shrink a");
  auto log = open(repo).log_commits_against_branch("main");
  ASSERT_TRUE(log) << log.error().to_string();
  ASSERT_EQ(log->size(), 2u);
  EXPECT_EQ((*log)[0].summary, "shrink a");
  EXPECT_EQ((*log)[0].hash, sb.git(repo, {"rev-parse", "HEAD"}));
  EXPECT_EQ((*log)[0].files, (std::vector<qz_git_types::CommitFile>{{"a.txt", DiffFileStatus::Modified, 0, 1}}));
  EXPECT_EQ((*log)[1].files[0].status, DiffFileStatus::Added);

  EXPECT_EQ(open(repo).log_commits_against_branch("nope").error().message(), "branch 'nope' not found (local or origin)");
  sb.git(repo, {"checkout", "-q", "--orphan", "lonely"});
  sb.commit_file(repo, "x", "x\n", "unrelated");
  EXPECT_EQ(open(repo).log_commits_against_branch("main").error().message(), "failed to find merge base");
}

TEST_F(GitCommitLogTest, EffectiveForkPoint) {
  std::string root = sb.git(repo, {"rev-parse", "HEAD"});
  sb.git(repo, {"checkout", "-q", "-b", "feat"});
  sb.commit_file(repo, "a", "a\n", "a");
  auto r = open(repo);
  auto fork = r.effective_fork_oid("main", std::nullopt);
  ASSERT_TRUE(fork);
  EXPECT_EQ(*fork, (ForkPoint{root, ForkPoint::Origin::MergeBase}));

  sb.git(repo, {"branch", "-f", "main", "feat"});  // merged: HEAD is the merge base
  std::string head = sb.git(repo, {"rev-parse", "HEAD"});
  EXPECT_EQ(r.effective_fork_oid("main", head), std::nullopt);
  EXPECT_EQ(r.effective_fork_oid("main", root), (ForkPoint{root, ForkPoint::Origin::Pinned}));
  EXPECT_EQ(r.effective_fork_oid("main", std::nullopt), std::nullopt);
}

TEST_F(GitCommitLogTest, SingleCommitDiff) {
  auto r = open(repo);
  std::string root = sb.git(repo, {"rev-parse", "HEAD"});
  auto single = r.diff_single_commit(root);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->first, "initial");
  ASSERT_EQ(single->second.size(), 1u);
  EXPECT_EQ(single->second[0].first.status, DiffFileStatus::Added);
  EXPECT_EQ(single->second[0].second[0].patch(), "");
  EXPECT_EQ(r.diff_single_commit("zzz").error().message(), "invalid commit hash: zzz");
  EXPECT_EQ(r.diff_single_commit(std::string(40, 'a')).error().message(), "commit not found: " + std::string(40, 'a'));

  sb.write(repo / "msg", "caf\xe9 summary\n");
  sb.git(repo, {"-c", "i18n.commitEncoding=latin1", "commit", "-q", "--allow-empty", "-F", "msg"});
  EXPECT_EQ(r.diff_single_commit(sb.git(repo, {"rev-parse", "HEAD"}))->first, "");
}

TEST_F(GitCommitLogTest, BranchLists) {
  fs::path clone = sb.make_clone("c");
  for (const char* b : {"zeta", "alpha", "master"}) sb.git(clone, {"branch", b});
  sb.git(clone, {"push", "-q", "origin", "main:remote-b", "main:remote-a", "main:alpha"});
  sb.git(clone, {"fetch", "-q"});
  auto local = *open(clone).list_branches();
  EXPECT_EQ(local, (std::vector<BranchInfo>{{"main", true, false}, {"master", false, false}, {"alpha", false, false},
                                            {"zeta", false, false}}));
  auto remote = *open(clone).list_remote_branches();
  EXPECT_EQ(remote, (std::vector<BranchInfo>{{"remote-a", false, true}, {"remote-b", false, true}}));
}

TEST_F(GitCommitLogTest, FileContentsAtRefAndIndex) {
  sb.commit_file(repo, "bin", std::string("\x89PNG\r\n\x1a\nrest", 12), "binary");
  sb.write(repo / "README.md", "staged\n");
  sb.git(repo, {"add", "README.md"});
  auto r = open(repo);
  EXPECT_EQ(**r.read_file_at_ref_capped("README.md", "HEAD"), "hello\n");
  EXPECT_EQ(*r.read_file_at_ref_capped("bin", "HEAD"), std::nullopt);
  EXPECT_EQ(r.read_file_at_ref_capped("missing", "HEAD").error().message(), "file 'missing' not found at ref 'HEAD'");
  EXPECT_EQ(r.read_file_at_ref_capped("README.md", "no-such-ref").error().message(),
            "failed to resolve ref 'no-such-ref'");
  EXPECT_EQ(**r.read_file_from_index_capped("README.md"), "staged\n");
  EXPECT_EQ(r.read_file_from_index_capped("missing").error().message(), "file 'missing' not found in index");
}

TEST(GitCappedText, Rules) {
  EXPECT_EQ(bytes_to_capped_text("plain\n"), "plain\n");
  EXPECT_EQ(bytes_to_capped_text(std::string("a\0b", 3)), std::nullopt);
  EXPECT_EQ(bytes_to_capped_text(std::string(200 * 1024, 'x')), std::nullopt);
  EXPECT_EQ(bytes_to_capped_text("caf\xe9"), std::nullopt);
  EXPECT_EQ(bytes_to_capped_text("\x01\x02\x03\x04 abc"), std::nullopt);
  EXPECT_EQ(bytes_to_capped_text("h\xc3\xa9llo"), "h\xc3\xa9llo");
}

class GitFileListingTest : public ::testing::Test {
 protected:
  std::vector<std::string> paths(const std::vector<FileEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.path.string() + (e.is_ignored ? " (ignored)" : ""));
    return out;
  }
  testing::Sandbox sb;
  fs::path repo = sb.make_repo("r");
};

TEST_F(GitFileListingTest, FlatAndTreeListings) {
  sb.commit_file(repo, ".gitignore", "deps/\n", "ignore");
  sb.write(repo / "deps/lib/x.js", "x");
  sb.write(repo / "src/b", "");
  sb.write(repo / "src/A", "");
  fs::create_directory_symlink(repo / "src", repo / "link1");
  fs::create_directory_symlink(repo / "src", repo / "link2");
  fs::create_symlink(repo / "missing", repo / "dangling");
  auto r = *GitRepo::open(repo);

  auto flat = r.list_files();
  ASSERT_TRUE(flat);
  EXPECT_EQ(paths(*flat), (std::vector<std::string>{".gitignore", "dangling", "link1", "link2", "README.md", "src",
                                                    "link1/A", "link1/b", "link2/A", "link2/b", "src/A", "src/b"}));
  auto dangling = std::find_if(flat->begin(), flat->end(), [](const FileEntry& e) { return e.name == "dangling"; });
  EXPECT_TRUE(dangling->is_symlink);
  EXPECT_FALSE(dangling->is_dir);
  EXPECT_EQ(dangling->symlink_target, repo / "missing");

  auto tree = r.list_files_for_tree({"link2"});
  ASSERT_TRUE(tree);
  EXPECT_EQ(paths(*tree), (std::vector<std::string>{".gitignore", "dangling", "deps (ignored)", "link1", "link2",
                                                    "README.md", "src", "src/A", "src/b"}));
  auto expanded = r.list_files_for_tree({"deps", "link1"});
  EXPECT_EQ(paths(*expanded), (std::vector<std::string>{".gitignore", "dangling", "deps (ignored)", "link1", "link2",
                                                        "README.md", "src", "deps/lib (ignored)", "link1/A", "link1/b",
                                                        "src/A", "src/b"}));
}

TEST_F(GitFileListingTest, FlatListingSurvivesALinkCycle) {
  sb.write(repo / "a/file", "f");
  fs::create_directory_symlink(repo / "a", repo / "a/back");
  auto flat = GitRepo::open(repo)->list_files();
  ASSERT_TRUE(flat);
  EXPECT_EQ(paths(*flat), (std::vector<std::string>{"a", "README.md", "a/back", "a/file"}));
}

TEST_F(GitFileListingTest, LsFilesWithIgnored) {
  sb.commit_file(repo, ".gitignore", "*.log\n", "ignore logs");
  sb.write(repo / "forced.log", "f");
  sb.git(repo, {"add", "-f", "forced.log"});
  sb.write(repo / "other.log", "o");
  sb.write(repo / "new.txt", "n");
  auto list = list_files_with_ignored(repo);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<std::pair<std::string, bool>>{
                       {".gitignore", false}, {"README.md", false}, {"forced.log", false}, {"new.txt", false},
                       {"other.log", true}}));
  auto bad = list_files_with_ignored(sb.path("home"));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message().starts_with("git ls-files failed: "));
}

}  // namespace
}  // namespace qz_git
