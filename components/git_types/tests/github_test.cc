#include "git_types/github.h"

#include <gtest/gtest.h>

namespace qz_git_types {
namespace {

TEST(GitAllowedMergeStrategies, OffersSquashFirst) {
  using M = MergeStrategy;
  EXPECT_EQ((AllowedMergeStrategies{true, true, true}.allowed()), (std::vector<M>{M::Squash, M::MergeCommit, M::Rebase}));
  EXPECT_EQ((AllowedMergeStrategies{false, false, true}.allowed()), (std::vector<M>{M::Rebase}));
  EXPECT_TRUE(AllowedMergeStrategies{}.allowed().empty());
}

TEST(GitPrInfo, JsonWritesNullsAndRoundTrips) {
  PrInfo pr;
  pr.number = 42;
  pr.url = "https://example.test/pr/42";
  pr.checks = {{"ci", CheckRunStatus::Passing, "https://ci", "t0", std::nullopt}};
  util::Json j = to_json(pr);
  EXPECT_TRUE(j["title"].is_null());
  EXPECT_TRUE(j["head_oid"].is_null());
  EXPECT_EQ(j.begin().key(), "number");
  EXPECT_EQ(j["review_decision"], "None");
  auto back = pr_info_from_json(j);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, pr);

  PrInfo other = pr;
  other.checks[0].completed_at = "t1";
  EXPECT_NE(other, pr);
}

}  // namespace
}  // namespace qz_git_types
