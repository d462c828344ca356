#pragma once
// Handing a command to the user's shell.
//
// Agents, scripts and plain shells are started inside the user's own login
// shell: `get_system_shell` names it, `ShellKind::from_program` tells what
// kind of shell it is, `args_for_shell` builds the argument list that runs a
// command string, and `try_quote` writes one argument so that it reaches the
// program byte for byte:
//
//   auto kind = ShellKind::from_program(get_system_shell());
//   std::string cmd = QZ_TRY(kind->try_quote("/opt/agent bin/claude"));
//   argv = kind->args_for_shell(/*interactive=*/true, kind->prepend_command_prefix(cmd));
//
// Each kind quotes by its own rules; an argument that cannot be passed at all
// (it holds a NUL byte) is refused with an error rather than cut.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace util::shell {

class ShellKind {
 public:
  enum Value : uint8_t {
    Sh, Bash, Zsh, Dash, Ksh, Mksh, Ash,
    Csh, Tcsh, Rc, Fish, PowerShell, Pwsh, Nushell, Cmd, Xonsh, Elvish,
  };

  constexpr ShellKind(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // The kind named by a program's file stem ("/bin/zsh", "pwsh",
  // "powershell.exe"); nothing for an unrecognised program.
  static std::optional<ShellKind> from_program(std::string_view program);
  std::string_view name() const;

  // The arguments that make this shell run `command`.
  std::vector<std::string> args_for_shell(bool interactive, std::string command) const;
  // Adds the marker some shells need before an external program ("&", "^").
  std::string prepend_command_prefix(std::string_view command) const;
  // The argument as this shell must see it to pass it on unchanged.
  Result<std::string> try_quote(std::string_view arg) const;

  static std::string quote_windows(std::string_view arg, bool enclose);
  static std::string quote_powershell(std::string_view arg);
  static bool needs_quoting_powershell(std::string_view arg);
  static std::string escape_powershell_quotes(std::string_view text);
  static std::string quote_cmd(std::string_view arg);

 private:
  Value value_;
};

static_assert(sizeof(ShellKind) == 1);

// $SHELL when set to valid, non-empty UTF-8; otherwise "/bin/sh".
std::string get_system_shell();

// `args_for_shell` of the kind, or the POSIX form for an unknown shell.
std::vector<std::string> args_for_shell_option(std::optional<ShellKind> kind, bool interactive, std::string command);

}  // namespace util::shell
