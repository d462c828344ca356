#include "git/branch_switch.h"

#include <gtest/gtest.h>

#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitBranchSwitchTest : public ::testing::Test {
 protected:
  testing::Sandbox sb;
  fs::path clone = sb.make_clone("c");
};

TEST_F(GitBranchSwitchTest, ListsBranchesByLastCheckout) {
  sb.git(clone, {"branch", "never"});
  sb.git(clone, {"branch", "alpha"});
  ::setenv("GIT_COMMITTER_DATE", "2024-02-01T00:00:00Z", 1);
  sb.git(clone, {"checkout", "-q", "-b", "feature"});
  ::setenv("GIT_COMMITTER_DATE", "2024-03-01T00:00:00Z", 1);
  sb.git(clone, {"checkout", "-q", "main"});
  ::setenv("GIT_COMMITTER_DATE", "2024-04-01T00:00:00Z", 1);
  sb.git(clone, {"checkout", "-q", "feature"});
  auto list = list_local_branches(clone);
  ASSERT_TRUE(list) << list.error().to_string();
  std::vector<std::string> names;
  for (const auto& b : *list) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "never", "feature", "main"}));
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*(*list)[2].last_checkout), 1711929600);
}

TEST_F(GitBranchSwitchTest, CheckoutIsSafe) {
  sb.git(clone, {"checkout", "-q", "-b", "other"});
  sb.commit_file(clone, "README.md", "other\n", "other");
  sb.git(clone, {"checkout", "-q", "main"});
  sb.write(clone / "README.md", "local edit\n");
  auto refused = checkout_branch(clone, "other");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "checking out tree for 'other'");
  EXPECT_EQ(sb.git(clone, {"symbolic-ref", "--short", "HEAD"}), "main");
  EXPECT_EQ(sb.read(clone / "README.md"), "local edit\n");
  EXPECT_FALSE(*working_tree_is_clean(clone));

  sb.git(clone, {"checkout", "-q", "--", "README.md"});
  EXPECT_TRUE(*working_tree_is_clean(clone));
  ASSERT_TRUE(checkout_branch(clone, "other"));
  EXPECT_EQ(sb.git(clone, {"symbolic-ref", "--short", "HEAD"}), "other");
  EXPECT_EQ(sb.read(clone / "README.md"), "other\n");
  EXPECT_EQ(sb.git(clone, {"reflog", "-1", "--format=%gs"}), "checkout: moving from main to other");
  EXPECT_EQ(checkout_branch(clone, "nope").error().message(), "local branch 'nope' not found");
}

TEST_F(GitBranchSwitchTest, TargetBranchCreationAndOptions) {
  sb.git(clone, {"push", "-q", "origin", "main:zeta"});
  sb.git(clone, {"fetch", "-q"});
  sb.git(clone, {"branch", "aaa"});
  EXPECT_TRUE(*target_branch_exists(clone, "origin/zeta"));
  EXPECT_FALSE(*target_branch_exists(clone, "nope"));

  ASSERT_TRUE(create_branch_from_branch(clone, "release", "origin/zeta"));
  EXPECT_EQ(sb.git(clone, {"rev-parse", "release"}), sb.git(clone, {"rev-parse", "origin/zeta"}));
  EXPECT_EQ(create_branch_from_branch(clone, "release", "main").error().message(),
            "branch 'release' already exists locally or on origin");
  EXPECT_EQ(create_branch_from_branch(clone, "x", "missing").error().message(),
            "source branch 'missing' not found locally or on origin");

  ASSERT_TRUE(push_named_branch(clone, "release"));
  EXPECT_EQ(sb.git(clone, {"rev-parse", "--abbrev-ref", "release@{upstream}"}), "origin/release");
  auto rejected = push_named_branch(clone, "no-such-local");
  ASSERT_FALSE(rejected);
  EXPECT_TRUE(rejected.error().message().starts_with("git push failed: "));

  auto options = target_branch_source_options(clone);
  ASSERT_TRUE(options);
  EXPECT_EQ(*options, (std::vector<std::string>{"main", "aaa", "release", "zeta"}));
}

}  // namespace
}  // namespace qz_git
