#include "util/env.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(EnvTest, DistinguishesUnsetEmptyAndInvalidValues) {
  ::unsetenv("QZ_ENV_TEST_UNSET");
  ::setenv("QZ_ENV_TEST_EMPTY", "", 1);
  ::setenv("QZ_ENV_TEST_TEXT", "value", 1);
  ::setenv("QZ_ENV_TEST_BAD", "a\xff", 1);

  EXPECT_EQ(util::env::get("QZ_ENV_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(util::env::get("QZ_ENV_TEST_EMPTY"), "");
  EXPECT_EQ(util::env::non_empty("QZ_ENV_TEST_EMPTY"), std::nullopt);
  EXPECT_EQ(util::env::non_empty("QZ_ENV_TEST_TEXT"), "value");
  EXPECT_EQ(util::env::get("QZ_ENV_TEST_BAD"), "a\xff");
  EXPECT_EQ(util::env::get_utf8("QZ_ENV_TEST_BAD"), std::nullopt);
  EXPECT_EQ(util::env::get_utf8("QZ_ENV_TEST_TEXT"), "value");
}

}  // namespace
