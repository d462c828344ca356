#include <gtest/gtest.h>

#include "settings/entry_parsers.h"
#include "settings/tool_status.h"

namespace qz_settings {
namespace {

using namespace std::string_literals;
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(EntryParsers, ModelList) {
  EXPECT_EQ(ModelListEntries("a/b\r\n\n   \r\nc/d  described here\r\ne/f").collect(),
            (std::vector<std::string>{"a/b", "c/d", "e/f"}));
  EXPECT_TRUE(ModelListEntries("").collect().empty());
}

TEST(EntryParsers, LoginEnvironment) {
  std::string text = "A=1=2\0EMPTY=\0_=/bin/x\0SHLVL=2\0noequals\0QUORVEX_HERMES_X=1\0QUORVEX_TERMINAL_ID=5\0"s;
  EXPECT_EQ(LoginEnvironmentEntries(text).collect(), (Pairs{{"A", "1=2"}, {"EMPTY", ""}}));
  EXPECT_FALSE(should_import_login_shell_env_var(""));
  EXPECT_TRUE(should_import_login_shell_env_var("QUORVEX_OTHER"));
}

}  // namespace
}  // namespace qz_settings
