#include <gtest/gtest.h>

#include "git/worktree_ops.h"
#include "git2_util.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitWorktreeCreateTest : public ::testing::Test {
 protected:
  std::string rev(const fs::path& dir, const std::string& what) { return sb.git(dir, {"rev-parse", what}); }

  testing::Sandbox sb;
  fs::path clone = sb.make_clone("c");
};

TEST_F(GitWorktreeCreateTest, NewBranchFromOriginBaseWithParents) {
  sb.git(clone, {"checkout", "-q", "-b", "develop"});
  sb.commit_file(clone, "d.txt", "origin develop\n", "develop");
  sb.git(clone, {"push", "-q", "origin", "develop"});
  sb.commit_file(clone, "d.txt", "local develop\n", "local only");
  sb.git(clone, {"checkout", "-q", "main"});

  fs::path wt = sb.path("deep/nested/qz-amber-heron-0001");
  auto info = create_worktree_at(clone, wt, "qz-amber-heron-0001", "develop");
  ASSERT_TRUE(info) << info.error().to_string();
  EXPECT_EQ(info->name, "qz-amber-heron-0001");
  EXPECT_EQ(info->branch, "qz-amber-heron-0001");
  EXPECT_EQ(info->path, wt);
  EXPECT_FALSE(info->is_main);
  EXPECT_TRUE(info->last_modified.has_value());
  EXPECT_EQ(rev(wt, "HEAD"), rev(clone, "origin/develop"));
  EXPECT_EQ(sb.read(wt / "d.txt"), "origin develop\n");
}

TEST_F(GitWorktreeCreateTest, WithoutBaseFollowsOriginHead) {
  sb.git(clone, {"push", "-q", "origin", "main:trunk"});
  sb.git(clone, {"checkout", "-q", "-b", "scratch"});
  sb.commit_file(clone, "x", "x\n", "moves local HEAD");
  sb.git(clone, {"push", "-q", "origin", "scratch:main"});  // origin/main moves on
  sb.git(clone, {"fetch", "-q"});
  sb.git(clone, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/trunk"});
  auto info = create_worktree_at(clone, sb.path("w"), "task", std::nullopt);
  ASSERT_TRUE(info) << info.error().to_string();
  EXPECT_EQ(rev(sb.path("w"), "HEAD"), rev(clone, "origin/trunk"));
}

TEST_F(GitWorktreeCreateTest, RefusesTakenAndCollidingNames) {
  sb.git(clone, {"branch", "feature/x"});
  auto nested = create_worktree_at(clone, sb.path("w1"), "feature", std::nullopt);
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().message(),
            "branch 'feature' conflicts with existing local branch 'feature/x' because Git cannot store refs when one "
            "name is a nested under the other");
  sb.git(clone, {"branch", "team"});
  auto prefix = create_worktree_at(clone, sb.path("w2"), "team/x/y", std::nullopt);
  ASSERT_FALSE(prefix);
  EXPECT_NE(prefix.error().message().find("'team' because Git cannot store refs when one name is a prefix of"),
            std::string::npos);

  sb.git(clone, {"push", "-q", "origin", "main:remote-only"});
  sb.git(clone, {"remote", "add", "upstream", sb.path("c.git").string()});
  sb.git(clone, {"fetch", "-q", "upstream"});
  sb.git(clone, {"push", "-q", "upstream", "main:up-only"});
  sb.git(clone, {"fetch", "-q", "--all"});
  for (const char* taken : {"remote-only", "up-only"}) {
    auto r = create_worktree_at(clone, sb.path("w3"), taken, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), fmt::format("branch '{}' already exists (local or remote)", taken));
  }
  EXPECT_FALSE(fs::exists(sb.path("w3")));
}

TEST_F(GitWorktreeCreateTest, MissingBaseAndUnbornRepository) {
  auto missing = create_worktree_at(clone, sb.path("w"), "t", "develop");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "failed to find base branch 'develop'");

  fs::path empty = sb.path("empty");
  fs::create_directories(empty);
  sb.git(empty, {"init", "-q", "-b", "main"});
  auto other = create_worktree_at(empty, sb.path("e1"), "t", "develop");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "failed to find base branch 'develop'");
  // An unborn main takes the orphan path through the git program, which
  // before 2.42 cannot do it: a clear error instead of git's own.
  for (auto base : {std::optional<std::string>(), std::optional<std::string>("main")}) {
    auto orphan = create_worktree_at(empty, sb.path("e2"), "t", base);
    std::string version = sb.git(empty, {"--version"});
    if (version < "git version 2.42") {
      ASSERT_FALSE(orphan);
      EXPECT_NE(orphan.error().message().find("needs git 2.42 or newer"), std::string::npos);
    } else {
      EXPECT_TRUE(orphan) << orphan.error().to_string();
    }
  }
}

TEST_F(GitWorktreeCreateTest, FailedAddLeavesNothingBehind) {
  fs::path occupied = sb.path("occupied");
  sb.write(occupied / "mine.txt", "mine");
  auto r = create_worktree_at(clone, occupied, "t", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "failed to create worktree at " + occupied.string());
  EXPECT_EQ(sb.read(occupied / "mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(clone / ".git/worktrees/occupied"));
  // The name is free for the next attempt.
  EXPECT_TRUE(create_worktree_from_existing(clone, sb.path("occupied2"), "t"));
}

TEST_F(GitWorktreeCreateTest, ExistingLocalAndRemoteOnlyBranches) {
  sb.git(clone, {"branch", "feature/login"});
  auto local = create_worktree_from_existing(clone, sb.path("w1"), "feature/login");
  ASSERT_TRUE(local) << local.error().to_string();
  EXPECT_EQ(local->name, "feature-login");
  EXPECT_TRUE(fs::exists(clone / ".git/worktrees/feature-login"));

  sb.git(clone, {"push", "-q", "origin", "main:remote-feature"});
  sb.git(clone, {"fetch", "-q"});
  auto remote = create_worktree_from_existing(clone, sb.path("w2"), "remote-feature");
  ASSERT_TRUE(remote) << remote.error().to_string();
  EXPECT_EQ(sb.git(clone, {"rev-parse", "--abbrev-ref", "remote-feature@{upstream}"}), "origin/remote-feature");

  auto none = create_worktree_from_existing(clone, sb.path("w3"), "nowhere");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "branch 'nowhere' not found locally or on origin");
}

class GitPrWorktreeTest : public GitWorktreeCreateTest {
 protected:
  void SetUp() override {
    // A GitHub-looking URL that git still reads from the local bare origin.
    sb.git(clone, {"remote", "set-url", "origin", "file://github.com" + sb.path("c.git").string()});
    sb.git(clone, {"checkout", "-q", "-b", "contrib"});
    sb.commit_file(clone, "pr.txt", "pr\n", "pr work");
    head_ = rev(clone, "HEAD");
    sb.git(clone, {"push", "-q", "origin", "contrib:refs/pull/7/head"});
    sb.git(clone, {"checkout", "-q", "main"});
  }
  bool no_synthetic_refs() { return sb.git(clone, {"for-each-ref", "refs/quorvex/"}).empty(); }
  std::string head_;
};

TEST_F(GitPrWorktreeTest, CreatesFromTheRequestHead) {
  sb.git(clone, {"branch", "-D", "contrib"});
  auto r = create_worktree_from_pr(clone, sb.path("pr7"), "contrib", 7, std::nullopt);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_TRUE(r->created);
  EXPECT_EQ(rev(sb.path("pr7"), "HEAD"), head_);
  EXPECT_EQ(r->info.branch, "contrib");
  EXPECT_TRUE(no_synthetic_refs());

  auto again = create_worktree_from_pr(clone, sb.path("pr7b"), "contrib", 7, std::nullopt);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->created);
  EXPECT_EQ(again->info.path, sb.path("pr7"));
}

TEST_F(GitPrWorktreeTest, ReusesOrRefusesAnExistingLocalBranch) {
  auto same = create_worktree_from_pr(clone, sb.path("a"), "contrib", 7, std::nullopt);
  ASSERT_TRUE(same) << same.error().to_string();
  EXPECT_TRUE(same->created);

  sb.git(clone, {"branch", "elsewhere", "main"});
  auto differs = create_worktree_from_pr(clone, sb.path("b"), "elsewhere", 7, std::nullopt);
  ASSERT_FALSE(differs);
  EXPECT_EQ(differs.error().message(),
            "local branch 'elsewhere' exists at a different commit than PR #7. Rename or delete it, then retry.");
  EXPECT_TRUE(no_synthetic_refs());

  auto missing = create_worktree_from_pr(clone, sb.path("c"), "nope", 99, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("failed to fetch PR #99 head: "));
  EXPECT_TRUE(no_synthetic_refs());
}

TEST_F(GitWorktreeCreateTest, CopiesIgnoredIncludeFiles) {
  sb.commit_file(clone, ".gitignore", ".env\nconfig/local.json\nnode_modules/\n*.local\n", "ignores");
  sb.commit_file(clone, ".worktreeinclude", ".env\nconfig/local.json\n.env.example\n*.local\n!secrets.local\n", "includes");
  sb.commit_file(clone, ".env.example", "EXAMPLE=1\n", "tracked example");
  sb.commit_file(clone, "config/base.json", "{}\n", "tracked config");
  sb.write(clone / ".env", "SECRET=1\n");
  sb.write(clone / "app/.env", "APP=1\n");
  sb.write(clone / "config/local.json", "{\"local\":true}\n");
  sb.write(clone / "node_modules/dep/index.js", "x");
  sb.write(clone / "a.local", "a");
  sb.write(clone / "secrets.local", "s");
  fs::permissions(clone / ".env", fs::perms::owner_read | fs::perms::owner_write);

  auto info = create_worktree_at(clone, sb.path("w"), "t", std::nullopt);
  ASSERT_TRUE(info) << info.error().to_string();
  fs::path wt = sb.path("w");
  EXPECT_EQ(sb.read(wt / ".env"), "SECRET=1\n");
  EXPECT_EQ(fs::status(wt / ".env").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(sb.read(wt / "app/.env"), "APP=1\n");
  EXPECT_EQ(sb.read(wt / "config/local.json"), "{\"local\":true}\n");
  EXPECT_TRUE(fs::exists(wt / "a.local"));
  EXPECT_FALSE(fs::exists(wt / "secrets.local"));
  EXPECT_FALSE(fs::exists(wt / "node_modules"));
}

}  // namespace
}  // namespace qz_git
