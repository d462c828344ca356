#include "util/shell.h"

#include <array>

#include "util/env.h"
#include "util/utf8.h"

namespace util::shell {
namespace {

constexpr std::array<std::pair<std::string_view, ShellKind::Value>, 17> kStems = {{
    {"sh", ShellKind::Sh},
    {"bash", ShellKind::Bash},
    {"zsh", ShellKind::Zsh},
    {"dash", ShellKind::Dash},
    {"ksh", ShellKind::Ksh},
    {"mksh", ShellKind::Mksh},
    {"ash", ShellKind::Ash},
    {"csh", ShellKind::Csh},
    {"tcsh", ShellKind::Tcsh},
    {"rc", ShellKind::Rc},
    {"fish", ShellKind::Fish},
    {"powershell", ShellKind::PowerShell},
    {"pwsh", ShellKind::Pwsh},
    {"nu", ShellKind::Nushell},
    {"cmd", ShellKind::Cmd},
    {"xonsh", ShellKind::Xonsh},
    {"elvish", ShellKind::Elvish},
}};

// The last plain component of a path, skipping "." and empty components;
// nothing when the path is empty, the root, or ends in "..".
std::optional<std::string_view> file_name(std::string_view path) {
  while (!path.empty()) {
    auto slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == ".") {
      if (slash == std::string_view::npos) return std::nullopt;
      path = path.substr(0, slash);
      continue;
    }
    if (last == "..") return std::nullopt;
    return last;
  }
  return std::nullopt;
}

std::string_view file_stem(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

std::optional<ShellKind> ShellKind::from_program(std::string_view program) {
  auto name = file_name(program);
  if (!name) return std::nullopt;
  std::string_view stem = file_stem(*name);
  if (!utf8::is_valid(stem)) return std::nullopt;
  for (auto [s, kind] : kStems) {
    if (s == stem) return ShellKind(kind);
  }
  return std::nullopt;
}

std::string_view ShellKind::name() const {
  for (auto [s, kind] : kStems) {
    if (kind == value_) return s;
  }
  return "sh";
}

std::vector<std::string> ShellKind::args_for_shell(bool interactive, std::string command) const {
  switch (value_) {
    case PowerShell:
    case Pwsh:
      return {"-C", std::move(command)};
    case Cmd:
      return {"/S", "/C", "\"" + command + "\""};
    default:
      if (interactive) return {"-i", "-c", std::move(command)};
      return {"-c", std::move(command)};
  }
}

std::string ShellKind::prepend_command_prefix(std::string_view command) const {
  char prefix;
  switch (value_) {
    case PowerShell:
    case Pwsh:
      prefix = '&';
      break;
    case Nushell:
      prefix = '^';
      break;
    default:
      return std::string(command);
  }
  if (!command.empty() && command.front() == prefix) return std::string(command);
  return prefix + std::string(command);
}

std::string get_system_shell() {
  auto shell = env::get_utf8("SHELL");
  return std::string(shell && !shell->empty() ? *shell : "/bin/sh");
}

std::vector<std::string> args_for_shell_option(std::optional<ShellKind> kind, bool interactive, std::string command) {
  return kind.value_or(ShellKind::Sh).args_for_shell(interactive, std::move(command));
}

}  // namespace util::shell
