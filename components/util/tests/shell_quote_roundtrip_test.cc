// Every quoting rule is checked against the real shell: the quoted argument
// is handed to `printf %s` through the shell, and what comes out must be the
// original bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "util/process.h"
#include "util/shell.h"

namespace util::shell {
namespace {

struct ShellUnderTest {
  std::string_view label;
  std::vector<std::string> program;  // program and leading arguments
  ShellKind kind;
  bool interactive;
};

const ShellUnderTest kShells[] = {
    {"sh", {"sh"}, ShellKind::Sh, true},
    {"bash", {"bash"}, ShellKind::Bash, true},
    {"dash", {"dash"}, ShellKind::Dash, true},
    {"zsh", {"zsh"}, ShellKind::Zsh, true},
    {"ksh", {"ksh"}, ShellKind::Ksh, true},
    {"mksh", {"mksh"}, ShellKind::Mksh, true},
    // The interactive form prints a banner; quoting is the same.
    {"ash", {"busybox", "ash"}, ShellKind::Ash, false},
    {"csh", {"bsd-csh"}, ShellKind::Csh, true},
    {"tcsh", {"tcsh"}, ShellKind::Tcsh, true},
    {"rc", {"rc"}, ShellKind::Rc, true},
    {"fish", {"fish"}, ShellKind::Fish, true},
    {"elvish", {"elvish"}, ShellKind::Elvish, true},
    // Interactive xonsh writes a title escape first; quoting is the same.
    {"xonsh", {"xonsh"}, ShellKind::Xonsh, false},
};

void PrintTo(const ShellUnderTest& shell, std::ostream* os) { *os << shell.label; }

const std::string_view kArgs[] = {
    "",
    "plain",
    "/usr/local/bin/agent",
    "-n",
    "--flag=value",
    "with space",
    "it's",
    "\"double\"",
    "'",
    "''",
    "\\",
    "back\\slash\\",
    "$HOME",
    "${HOME}",
    "$(id)",
    "`id`",
    "!",
    "!!",
    "a!b",
    "!$",
    "line\nbreak",
    "\n",
    "\r\n",
    "tab\there",
    "caf\u00e9 \u65e5\u672c \U0001F600",
    "\u2028",
    "don\u2019t",
    "a^b",
    "^",
    "~",
    "~/x",
    "*",
    "?",
    "[a]",
    "{a,b}",
    "a;b",
    "a|b&c",
    "a>b<c",
    "#comment",
    "x=1",
    "(x)",
    "@(x)",
    "%s",
    "a\\!b",
    "a\\\nb",
    "\\'",
    "'\\''",
    "\x01\x7f",
};

std::optional<std::string> which(const std::string& name) {
  auto found = process::find_program(name, std::getenv("PATH") ? std::getenv("PATH") : "");
  if (!found) return std::nullopt;
  return found->string();
}

class ShellQuoteRoundTrip : public ::testing::TestWithParam<ShellUnderTest> {};

TEST_P(ShellQuoteRoundTrip, ShellGetsTheBytesBack) {
  const ShellUnderTest& shell = GetParam();
  // The set-up script installs every shell listed here.
  auto path = which(shell.program[0]);
  ASSERT_TRUE(path) << shell.label << " is not installed";
  auto home = std::filesystem::temp_directory_path() /
              fmt::format("qz-shell-home-{}-{}", shell.label, ::getpid());
  std::filesystem::create_directories(home);
  for (std::string_view arg : kArgs) {
    auto quoted = shell.kind.try_quote(arg);
    ASSERT_TRUE(quoted) << quoted.error().to_string();
    std::string line = "printf %s " + *quoted;
    process::Command cmd(*path);
    for (size_t i = 1; i < shell.program.size(); ++i) cmd.arg(shell.program[i]);
    for (auto& a : shell.kind.args_for_shell(shell.interactive, line)) cmd.arg(std::move(a));
    cmd.set_env("HOME", home.string()).set_env("LANG", "C.UTF-8").set_env("LC_ALL", "C.UTF-8");
    cmd.remove_env("ENV").remove_env("BASH_ENV").remove_env("ZDOTDIR");
    auto out = process::run(cmd, {.timeout = std::chrono::seconds(20)});
    ASSERT_TRUE(out) << out.error().to_string();
    EXPECT_EQ(out->stdout_text, arg) << "command line: " << line << "\nstderr: " << out->stderr_text;
  }
  std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellQuoteRoundTrip, ::testing::ValuesIn(kShells),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace util::shell
