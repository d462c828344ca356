#include <gtest/gtest.h>

#include "git/fast_forward.h"
#include "git/repo.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitCommitTest : public ::testing::Test {
 protected:
  GitRepo open(const fs::path& p) { return std::move(*GitRepo::open(p)); }
  testing::Sandbox sb;
  fs::path repo = sb.make_repo("r");
};

TEST_F(GitCommitTest, NormalisesTheMessage) {
  sb.git(repo, {"config", "user.name", "Dev"});
  sb.git(repo, {"config", "user.email", "dev@example.test"});
  sb.write(repo / "a.txt", "a\n");
  sb.git(repo, {"add", "a.txt"});
  auto id = open(repo).commit_staged("\n\n Title here \r\n\r\ndetails\n\n");
  ASSERT_TRUE(id) << id.error().to_string();
  EXPECT_EQ(id->size(), 40u);
  EXPECT_EQ(sb.git(repo, {"cat-file", "-p", "HEAD"}).substr(sb.git(repo, {"cat-file", "-p", "HEAD"}).find("\n\n") + 2),
            " Title here \n\ndetails");
  EXPECT_EQ(sb.git(repo, {"rev-parse", "HEAD~1"}), sb.git(repo, {"rev-parse", "main~1"}));

  EXPECT_EQ(open(repo).commit_staged(" \n\t\n").error().message(), "commit message subject cannot be empty");
  EXPECT_EQ(open(repo).commit_staged("again").error().message(), "cannot create a no-op commit; staged tree matches HEAD");

  sb.git(repo, {"checkout", "-q", "--detach"});
  std::string before = sb.git(repo, {"rev-parse", "HEAD"});
  sb.write(repo / "b.txt", "b\n");
  sb.git(repo, {"add", "b.txt"});
  auto detached = open(repo).commit_staged("on detached");
  ASSERT_TRUE(detached);
  EXPECT_EQ(sb.git(repo, {"rev-parse", "HEAD"}), *detached);
  EXPECT_EQ(sb.git(repo, {"rev-parse", "HEAD~1"}), before);
}

TEST_F(GitCommitTest, NeedsIdentityAndContent) {
  fs::path empty = sb.path("empty");
  fs::create_directories(empty);
  sb.git(empty, {"init", "-q", "-b", "main"});
  auto no_identity = open(empty).commit_staged("x");
  ASSERT_FALSE(no_identity);
  EXPECT_EQ(no_identity.error().message(), "git user.name / user.email must be configured before committing");
  sb.git(empty, {"config", "user.name", "Dev"});
  sb.git(empty, {"config", "user.email", "dev@example.test"});
  EXPECT_EQ(open(empty).commit_staged("x").error().message(), "cannot create an empty initial commit");
  sb.write(empty / "f", "f\n");
  sb.git(empty, {"add", "f"});
  ASSERT_TRUE(open(empty).commit_staged("first"));
  EXPECT_EQ(sb.git(empty, {"rev-list", "--count", "HEAD"}), "1");
}

TEST_F(GitCommitTest, ForkPinRules) {
  sb.git(repo, {"checkout", "-q", "-b", "feat"});
  sb.commit_file(repo, "f1", "1\n", "f1");
  std::string fork = sb.git(repo, {"rev-parse", "main"});
  auto r = open(repo);
  r.save_fork_pin("feat", fork);  // the base branch itself: nothing
  EXPECT_FALSE(fs::exists(r.fork_pin_path()));
  r.save_fork_pin("main", sb.git(repo, {"rev-parse", "HEAD"}));  // HEAD itself: nothing
  r.save_fork_pin("main", "xyz");
  r.save_fork_pin("main", std::string(65, 'a'));
  EXPECT_FALSE(fs::exists(r.fork_pin_path()));

  r.save_fork_pin("main", "  " + fork + "  ");
  ASSERT_TRUE(fs::exists(r.fork_pin_path()));
  EXPECT_EQ(sb.read(r.fork_pin_path()),
            fmt::format(R"({{"current_branch":"feat","base_branch":"main","fork_oid":"{}","head_oid":"{}"}})", fork,
                        sb.git(repo, {"rev-parse", "HEAD"})));
  auto mtime = fs::last_write_time(r.fork_pin_path());
  r.save_fork_pin("main", fork);
  EXPECT_EQ(fs::last_write_time(r.fork_pin_path()), mtime);
  EXPECT_EQ(r.load_fork_pin_oid("main"), fork);
  EXPECT_EQ(r.load_fork_pin_oid("origin/main"), std::nullopt);

  // Renamed branch: honoured only while HEAD is unchanged and contained in the base.
  sb.git(repo, {"branch", "-m", "feat", "renamed"});
  EXPECT_EQ(r.load_fork_pin_oid("main"), std::nullopt);
  sb.git(repo, {"branch", "-f", "main", "renamed"});
  EXPECT_EQ(r.load_fork_pin_oid("main"), fork);
  sb.commit_file(repo, "f2", "2\n", "f2");
  EXPECT_EQ(r.load_fork_pin_oid("main"), std::nullopt);

  sb.write(r.fork_pin_path(), R"({"current_branch":"x"})");
  EXPECT_EQ(r.load_fork_pin_record(), std::nullopt);
}

class GitFastForwardTest : public ::testing::Test {
 protected:
  void advance_origin(int commits) {
    fs::path other = sb.path("other");
    sb.git(sb.root(), {"clone", "-q", sb.path("c.git").string(), other.string()});
    for (int i = 0; i < commits; ++i) sb.commit_file(other, "README.md", fmt::format("v{}\n", i), "advance");
    sb.git(other, {"push", "-q", "origin", "main"});
    sb.git(clone, {"fetch", "-q"});
  }
  testing::Sandbox sb;
  fs::path clone = sb.make_clone("c");
};

TEST_F(GitFastForwardTest, MovesACleanBranch) {
  advance_origin(2);
  sb.write(clone / "untracked.txt", "u");
  auto moved = fast_forward_if_clean_from(clone, std::nullopt);
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_TRUE(*moved);
  EXPECT_EQ(sb.git(clone, {"rev-parse", "HEAD"}), sb.git(clone, {"rev-parse", "origin/main"}));
  EXPECT_EQ(sb.read(clone / "README.md"), "v1\n");
  EXPECT_EQ(sb.git(clone, {"reflog", "-1", "--format=%gs", "main"}), "fast-forward main to origin/main");
  EXPECT_EQ(sb.git(clone, {"status", "--porcelain", "-uno"}), "");
  EXPECT_FALSE(*fast_forward_if_clean_from(clone, std::nullopt));  // already there
}

TEST_F(GitFastForwardTest, RefusesUnsafeCases) {
  advance_origin(1);
  sb.write(clone / "README.md", "local edit\n");
  EXPECT_FALSE(*fast_forward_if_clean_from(clone, std::nullopt));
  sb.git(clone, {"checkout", "-q", "--", "README.md"});
  sb.commit_file(clone, "mine.txt", "m\n", "diverge");
  EXPECT_FALSE(*fast_forward_if_clean_from(clone, std::nullopt));
  sb.git(clone, {"checkout", "-q", "--detach", "HEAD"});
  EXPECT_FALSE(*fast_forward_if_clean_from(clone, std::nullopt));
  EXPECT_FALSE(*fast_forward_if_clean_from(clone, "no-such-branch"));
}

TEST_F(GitFastForwardTest, NamedUpstreamAndRollbackWhenTheBranchCannotMove) {
  advance_origin(1);
  sb.git(clone, {"checkout", "-q", "-b", "local-name"});
  sb.write(clone / ".git/refs/heads/local-name.lock", "");
  std::string before = sb.git(clone, {"rev-parse", "HEAD"});
  auto locked = fast_forward_if_clean_from(clone, "main");
  ASSERT_FALSE(locked);
  EXPECT_EQ(sb.git(clone, {"rev-parse", "HEAD"}), before);
  EXPECT_EQ(sb.read(clone / "README.md"), "hello\n");
  EXPECT_EQ(sb.git(clone, {"status", "--porcelain"}), "");

  fs::remove(clone / ".git/refs/heads/local-name.lock");
  ASSERT_TRUE(*fast_forward_if_clean_from(clone, "main"));
  EXPECT_EQ(sb.git(clone, {"reflog", "-1", "--format=%gs", "local-name"}), "fast-forward local-name to origin/main");
}

}  // namespace
}  // namespace qz_git
