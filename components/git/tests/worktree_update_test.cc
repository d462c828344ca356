#include <gtest/gtest.h>

#include "git/worktree_ops.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitWorktreeUpdateTest : public ::testing::Test {
 protected:
  // origin/main gets a commit that conflicts with a local one on main.
  void make_conflict() {
    fs::path other = sb.path("other");
    sb.git(sb.root(), {"clone", "-q", sb.path("c.git").string(), other.string()});
    sb.commit_file(other, "README.md", "theirs\n", "theirs");
    sb.git(other, {"push", "-q", "origin", "main"});
    sb.commit_file(clone, "README.md", "ours\n", "ours");
  }
  bool exists_ref(const std::string& name) { return sb.git_status(clone, {"rev-parse", "-q", "--verify", name}) == 0; }

  testing::Sandbox sb;
  fs::path clone = sb.make_clone("c");
};

TEST_F(GitWorktreeUpdateTest, RefusesUncommittedTrackedChangesOnly) {
  sb.write(clone / "untracked.txt", "u");
  auto ok = update_branch(clone, "main");
  EXPECT_TRUE(ok) << ok.error().to_string();
  sb.write(clone / "README.md", "dirty\n");
  for (auto r : {update_branch(clone, "main"), pull_rebase(clone, std::nullopt)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "You have uncommitted changes. Commit or stash them before updating the branch.");
  }
}

TEST_F(GitWorktreeUpdateTest, MergeConflictIsAborted) {
  make_conflict();
  std::string before = sb.git(clone, {"rev-parse", "HEAD"});
  auto r = update_branch(clone, "main");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("git merge origin/main failed: ")) << r.error().message();
  EXPECT_FALSE(exists_ref("MERGE_HEAD"));
  EXPECT_EQ(sb.git(clone, {"rev-parse", "HEAD"}), before);
  EXPECT_EQ(sb.git(clone, {"status", "--porcelain"}), "");

  auto pulled = update_branch(clone, std::nullopt);
  ASSERT_FALSE(pulled);
  EXPECT_TRUE(pulled.error().message().starts_with("git pull failed: "));
  EXPECT_FALSE(exists_ref("MERGE_HEAD"));
}

TEST_F(GitWorktreeUpdateTest, RebaseConflictIsAborted) {
  make_conflict();
  for (auto branch : {std::optional<std::string>("refs/heads/main"), std::optional<std::string>("  ")}) {
    auto r = pull_rebase(clone, branch);
    ASSERT_FALSE(r);
    std::string label = branch->find("main") != std::string::npos ? "git pull --rebase origin main" : "git pull --rebase";
    EXPECT_TRUE(r.error().message().starts_with(label + " failed: ")) << r.error().message();
    EXPECT_FALSE(exists_ref("REBASE_HEAD"));
    EXPECT_FALSE(fs::exists(clone / ".git/rebase-merge"));
    EXPECT_EQ(sb.git(clone, {"symbolic-ref", "--short", "HEAD"}), "main");
  }
}

TEST_F(GitWorktreeUpdateTest, BranchNamesCannotBeReadAsOptions) {
  fs::path marker = sb.path("pwned");
  std::string evil = "--upload-pack=touch " + marker.string();
  auto update = update_branch(clone, evil);
  ASSERT_FALSE(update);
  auto pull = pull_rebase(clone, evil);
  ASSERT_FALSE(pull);
  auto pull_origin = pull_rebase(clone, "origin/--upload-pack=touch " + marker.string());
  ASSERT_FALSE(pull_origin);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(GitWorktreeUpdateTest, RenameChoosesAFreeVariant) {
  sb.git(clone, {"checkout", "-q", "-b", "qz-amber-heron-0001"});
  sb.git(clone, {"push", "-q", "origin", "main:feature"});
  sb.git(clone, {"fetch", "-q"});
  auto r = rename_current_branch(clone, " feature ");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, (BranchRenameResult{"qz-amber-heron-0001", "feature-2"}));
  EXPECT_EQ(sb.git(clone, {"symbolic-ref", "--short", "HEAD"}), "feature-2");

  sb.git(clone, {"branch", "team"});
  auto prefix = rename_current_branch(clone, "team/api");
  ASSERT_FALSE(prefix);
  EXPECT_NE(prefix.error().message().find("prefix of"), std::string::npos);

  sb.git(clone, {"branch", "-D", "team"});
  sb.git(clone, {"branch", "team/api"});
  auto nested = rename_current_branch(clone, "team");
  ASSERT_TRUE(nested) << nested.error().to_string();
  EXPECT_EQ(nested->new_name, "team-2");

  EXPECT_EQ(*rename_current_branch(clone, "team-2"), (BranchRenameResult{"team-2", "team-2"}));
  auto taken = rename_current_branch_exact(clone, "feature");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message(), "branch 'feature' already exists (local or remote)");
  auto invalid = rename_current_branch_exact(clone, "a..b");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message(), "invalid branch name 'a..b'");
  EXPECT_EQ(rename_current_branch_exact(clone, "  ").error().message(), "branch name cannot be empty");

  sb.git(clone, {"checkout", "-q", "--detach", "HEAD"});
  EXPECT_EQ(rename_current_branch(clone, "x").error().message(), "cannot rename branch in detached HEAD state");
}

}  // namespace
}  // namespace qz_git
