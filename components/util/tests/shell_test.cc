#include "util/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace util::shell {
namespace {

using Strings = std::vector<std::string>;

TEST(ShellKind, FromProgram) {
  struct Case {
    std::string_view program;
    std::optional<ShellKind::Value> kind;
  };
  const Case cases[] = {
      {"/bin/zsh", ShellKind::Zsh},
      {"/usr/local/bin/pwsh", ShellKind::Pwsh},
      {"C:/Windows/powershell.exe", ShellKind::PowerShell},
      {"cmd.exe", ShellKind::Cmd},
      {"nu", ShellKind::Nushell},
      {"/usr/bin/fish/", ShellKind::Fish},
      {"/bin/sh/.", ShellKind::Sh},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"/usr/bin/..", std::nullopt},
      {"Bash", std::nullopt},
      {"bash5", std::nullopt},
      {".bash", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    auto kind = ShellKind::from_program(c.program);
    ASSERT_EQ(kind.has_value(), c.kind.has_value());
    if (kind) {
      EXPECT_EQ(ShellKind::Value(*kind), *c.kind);
    }
  }
}

TEST(ShellKind, SystemShellFromEnvironment) {
  const char* saved = std::getenv("SHELL");
  std::string keep = saved ? saved : "";
  unsetenv("SHELL");
  EXPECT_EQ(get_system_shell(), "/bin/sh");
  setenv("SHELL", "/usr/bin/zsh", 1);
  EXPECT_EQ(get_system_shell(), "/usr/bin/zsh");
  EXPECT_EQ(ShellKind::Value(*ShellKind::from_program(get_system_shell())), ShellKind::Zsh);
  setenv("SHELL", "", 1);
  EXPECT_EQ(get_system_shell(), "/bin/sh");
  if (saved) setenv("SHELL", keep.c_str(), 1);
}

TEST(ShellKind, ArgumentLists) {
  EXPECT_EQ(args_for_shell_option(std::nullopt, true, "ls -la"), (Strings{"-i", "-c", "ls -la"}));
  EXPECT_EQ(args_for_shell_option(ShellKind::Fish, false, "ls"), (Strings{"-c", "ls"}));
  EXPECT_EQ(ShellKind(ShellKind::Cmd).args_for_shell(true, "dir"), (Strings{"/S", "/C", "\"dir\""}));
  EXPECT_EQ(ShellKind(ShellKind::Pwsh).args_for_shell(true, "ls"), (Strings{"-C", "ls"}));
}

TEST(ShellKind, CommandPrefix) {
  ShellKind pwsh = ShellKind::Pwsh, nu = ShellKind::Nushell, bash = ShellKind::Bash;
  EXPECT_EQ(pwsh.prepend_command_prefix("claude --x"), "&claude --x");
  EXPECT_EQ(pwsh.prepend_command_prefix("&claude"), "&claude");
  EXPECT_EQ(pwsh.prepend_command_prefix(""), "&");
  EXPECT_EQ(nu.prepend_command_prefix("codex"), "^codex");
  EXPECT_EQ(bash.prepend_command_prefix("&x"), "&x");
}

TEST(ShellQuote, PosixForms) {
  struct Case {
    std::string_view arg;
    std::string_view quoted;
  };
  const Case cases[] = {
      {"", "''"},
      {"word", "word"},
      {"/usr/local/bin", "/usr/local/bin"},
      {"a b", "'a b'"},
      {"it's here", "\"it's here\""},
      {"$HOME", "'$HOME'"},
      {"a^b", "a'^b'"},
      {"back\\slash", "\"back\\\\slash\""},
      {"a!$'b", "'a!$'\"'b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(ShellKind(ShellKind::Bash).try_quote(c.arg).value(), c.quoted);
  }
}

TEST(ShellQuote, NulByteIsRefusedByEveryKind) {
  for (int k = ShellKind::Sh; k <= ShellKind::Elvish; ++k) {
    ShellKind kind = ShellKind::Value(k);
    auto r = kind.try_quote(std::string_view("a\0b", 3));
    ASSERT_FALSE(r) << kind.name();
    EXPECT_TRUE(r.error().message().find("NUL") != std::string_view::npos);
  }
}

TEST(ShellQuote, WindowsForms) {
  EXPECT_EQ(ShellKind::quote_windows("", true), "\"\"");
  EXPECT_EQ(ShellKind::quote_windows("plain", true), "plain");
  EXPECT_EQ(ShellKind::quote_windows("a b", true), "\"a b\"");
  EXPECT_EQ(ShellKind::quote_windows("a \"b\"", true), "\"a \\\"b\\\"\"");
  EXPECT_EQ(ShellKind::quote_windows("a \\\\\"b", true), "\"a \\\\\\\\\\\"b\"");
  EXPECT_EQ(ShellKind::quote_windows("a b\\", true), "\"a b\\\\\"");
  EXPECT_EQ(ShellKind::quote_windows("a b\\", false), "a b\\\\");
}

TEST(ShellQuote, PowerShellForms) {
  ShellKind pwsh = ShellKind::Pwsh, ps = ShellKind::PowerShell;
  EXPECT_EQ(pwsh.try_quote("").value(), "''");
  EXPECT_EQ(pwsh.try_quote("it's").value(), "'it''s'");
  EXPECT_EQ(pwsh.try_quote("plain").value(), "plain");
  EXPECT_EQ(ps.try_quote("").value(), "'\"\"'");
  // Typographic single quotes end a PowerShell string too, so they are doubled.
  EXPECT_EQ(pwsh.try_quote("don\u2019t").value(), "'don\u2019\u2019t'");
  EXPECT_EQ(pwsh.try_quote("\u201Cq\u201D").value(), "'\u201Cq\u201D'");
  EXPECT_TRUE(ShellKind::needs_quoting_powershell("a\u00A0b"));
  EXPECT_FALSE(ShellKind::needs_quoting_powershell("a-b.c"));
}

TEST(ShellQuote, CmdForms) {
  EXPECT_EQ(ShellKind::quote_cmd("50%"), "50%%cd:~,%");
  EXPECT_EQ(ShellKind::quote_cmd("a b"), "^\"a b^\"");
  EXPECT_EQ(ShellKind::quote_cmd("a&b"), "a^&b");
  EXPECT_EQ(ShellKind::quote_cmd(""), "^\"^\"");
}

TEST(ShellQuote, NushellUsesRawStringsForApostrophes) {
  ShellKind nu = ShellKind::Nushell;
  EXPECT_EQ(nu.try_quote("a b").value(), "'a b'");
  EXPECT_EQ(nu.try_quote("it's").value(), "r#'it's'#");
  EXPECT_EQ(nu.try_quote("x'#y").value(), "r##'x'#y'##");
}

}  // namespace
}  // namespace util::shell
