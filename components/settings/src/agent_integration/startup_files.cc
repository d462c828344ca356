// The zsh and bash start-up wrappers that keep the wrapper directory first on
// an agent terminal's PATH after the user's own start-up files ran.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "agent_integration/builders.h"
#include "settings/runtime_paths.h"
#include "settings/shell_hooks.h"
#include "util/utf8.h"

namespace qz_settings::shell_hooks {
namespace {

// Inserted as is: the directory of this user, written by the application.
std::string wrapper_dir_text() {
  auto dir = bin_dir();
  return dir ? path_text(*dir) : std::string(kDataDirName) + "/bin";
}

std::string path_export() { return "export PATH=\"" + wrapper_dir_text() + ":$PATH\"\n"; }

bool is_shell_named(std::string_view shell, std::string_view name) {
  std::string_view base = shell;
  if (size_t slash = base.find_last_of('/'); slash != std::string_view::npos) base = base.substr(slash + 1);
  return base == name;
}

}  // namespace

std::string build_zsh_zshenv() {
  return "# Quorvex zsh env wrapper\n"
         "_quorvex_home=\"${QUORVEX_ORIG_ZDOTDIR:-$HOME}\"\n"
         "[[ -f \"$_quorvex_home/.zshenv\" ]] && source \"$_quorvex_home/.zshenv\"\n";
}

std::string build_zsh_zprofile() {
  return "# Quorvex zsh profile wrapper\n"
         "_quorvex_home=\"${QUORVEX_ORIG_ZDOTDIR:-$HOME}\"\n"
         "[[ -f \"$_quorvex_home/.zprofile\" ]] && source \"$_quorvex_home/.zprofile\"\n";
}

std::string build_zsh_zshrc() {
  return "# Quorvex zsh rc wrapper\n"
         "_quorvex_home=\"${QUORVEX_ORIG_ZDOTDIR:-$HOME}\"\n"
         "export ZDOTDIR=\"$_quorvex_home\"\n"
         "[[ -f \"$_quorvex_home/.zshrc\" ]] && source \"$_quorvex_home/.zshrc\"\n" +
         path_export();
}

std::string build_bash_rcfile() {
  return "# Quorvex bash rcfile wrapper\n\n"
         "# Source system profile\n"
         "if [ -f /etc/profile ]; then\n  source /etc/profile\nfi\n\n"
         "# Source user's login profile (in order of precedence)\n"
         "if [ -f \"$HOME/.bash_profile\" ]; then\n  source \"$HOME/.bash_profile\"\n"
         "elif [ -f \"$HOME/.bash_login\" ]; then\n  source \"$HOME/.bash_login\"\n"
         "elif [ -f \"$HOME/.profile\" ]; then\n  source \"$HOME/.profile\"\nfi\n\n"
         "# Source bashrc if separate (many setups have PATH in bashrc)\n"
         "if [ -f \"$HOME/.bashrc\" ]; then\n  source \"$HOME/.bashrc\"\nfi\n\n"
         "# Prepend quorvex bin to PATH\n" +
         path_export();
}

std::map<std::string, std::string> shell_env_from(std::string_view shell,
                                                  std::optional<std::string_view> preferred_user_dir,
                                                  std::optional<std::string_view> fallback_user_dir) {
  std::map<std::string, std::string> out;
  if (shell.find("zsh") == std::string_view::npos) return out;
  auto zdot = zsh_dir();
  if (!zdot) return out;
  std::optional<std::string> user_dir;
  if (preferred_user_dir && !preferred_user_dir->empty()) {
    user_dir = std::string(*preferred_user_dir);
  } else if (fallback_user_dir && !fallback_user_dir->empty()) {
    user_dir = std::string(*fallback_user_dir);
  } else if (auto home = home_dir()) {
    user_dir = path_text(*home);
  }
  if (user_dir) out["QUORVEX_ORIG_ZDOTDIR"] = *user_dir;
  out["ZDOTDIR"] = path_text(*zdot);
  return out;
}

std::vector<std::string> shell_startup_args_for(std::string_view shell) {
  if (!is_shell_named(shell, "bash")) return {};
  auto dir = bash_dir();
  if (!dir) return {};
  return {"--rcfile", path_text(*dir / "rcfile")};
}

std::string user_login_shell() {
  if (const char* shell = std::getenv("SHELL"); shell && *shell && util::utf8::is_valid(shell)) return shell;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_shell &&
      *found->pw_shell) {
    return found->pw_shell;
  }
  return "/bin/sh";
}

}  // namespace qz_settings::shell_hooks
