#pragma once
// What the application installs under ~/.quorvex so that every agent program
// reports its state back: the wrapper directory `bin/` (put first on every
// agent terminal's PATH), the hook script `hooks/notify.sh`, the shared
// wrapper library, each agent's hook configuration, and the zsh and bash
// start-up wrappers. Also the login-shell environment capture and the PATH
// normalisation that keeps the current wrapper directory first.
//
// Every path is derived from the home directory at the moment it is asked
// for; without a home directory there are no paths and the installer does
// nothing. The installer rewrites the whole tree on every call and may run
// on any thread (two concurrent runs write the same bytes).
//
//   if (auto done = shell_hooks::ensure_hooks_installed(); !done)
//     fmt::print(stderr, "[app] Failed to install hooks: {}\n", done.error());

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

namespace qz_settings::shell_hooks {

// Rendered into the scripts from the same values the launch environment uses.
inline constexpr uint16_t kPreferredHookPort = 31416;
inline constexpr std::string_view kHookEnvName = "release";
inline constexpr std::string_view kHookVersion = "7";
inline constexpr std::string_view kDataDirName = ".quorvex";
// The variable through which hook callers learn the token that proves they
// were started by this application instance; they send it as `hookToken`.
inline constexpr std::string_view kHookTokenEnv = "QUORVEX_HOOK_TOKEN";

std::optional<std::filesystem::path> data_dir();
std::optional<std::filesystem::path> hooks_dir();
std::optional<std::filesystem::path> bin_dir();
std::optional<std::filesystem::path> zsh_dir();
std::optional<std::filesystem::path> bash_dir();
std::optional<std::filesystem::path> hook_port_discovery_path();
std::optional<std::filesystem::path> hook_token_discovery_path();
std::optional<std::filesystem::path> local_api_socket_path();
std::optional<std::filesystem::path> local_api_discovery_path();

// Rewrites every integration file (see the file comment); the first I/O
// error ends the run.
util::Result<void> ensure_hooks_installed();

// ---- hook endpoint discovery ----
//
// The files through which the hook scripts find the application's hook
// endpoint and prove they were started by it, under the data directory:
//
//   hook-port                    the port of the instance that bound last
//   hook-token                   that instance's hook token
//   instances/<pid>/hook-port    the port of the running process <pid>
//   instances/<pid>/hook-token   that process's hook token
//
// The port in decimal, or the token as given, then one line feed. Each file
// is replaced atomically (a temporary file, then a rename) with mode 0600,
// its folders created with mode 0700. The hook endpoint writes all four once
// it has bound its port.

// Under ~/.quorvex, for this process; without a home directory they write
// nothing and succeed.
util::Result<void> write_hook_port_discovery(uint16_t port);
util::Result<void> write_hook_port_file(uint16_t port);
util::Result<void> write_hook_token_discovery(std::string_view token);
util::Result<void> write_hook_token_file(std::string_view token);

// The same under a given data directory and for a given process id.
util::Result<void> write_hook_port_discovery(const std::filesystem::path& data_dir, uint16_t port);
util::Result<void> write_hook_port_file(const std::filesystem::path& data_dir, uint16_t port, pid_t pid);
util::Result<void> write_hook_token_discovery(const std::filesystem::path& data_dir, std::string_view token);
util::Result<void> write_hook_token_file(const std::filesystem::path& data_dir, std::string_view token, pid_t pid);

// ---- wrappers ----

// The 14 command names that have a wrapper in bin/.
const std::vector<std::string_view>& wrapped_command_names();
// The wrapped name of a command given by name or path ("/x/claude" -> "claude").
std::optional<std::string> wrapped_binary_name_for_command(std::string_view command);

// Checks once per process and command name that the command's wrapper and
// hook files match what the installer writes now; reinstalls when they do
// not. Safe to call from several threads.
util::Result<void> ensure_wrapper_fresh_for_command(std::string_view command);

// The PATH with every wrapper directory of this or a development build
// removed and the current wrapper directory first.
std::string normalize_agent_wrapper_path(std::string_view path);

// ---- shell texts ----

// Backslash before each backslash, double quote, dollar sign and backquote.
std::string string_escaped_for_shell_double_quotes(std::string_view text);
// The text as a JSON string literal, quotes included.
std::string string_escaped_for_js_literal(std::string_view text);

// ---- shell start-up ----

// Environment entries that make a zsh agent terminal start through the
// wrappers in zsh/ (ZDOTDIR, QUORVEX_ORIG_ZDOTDIR); empty for other shells.
std::map<std::string, std::string> shell_env_from(std::string_view shell,
                                                  std::optional<std::string_view> preferred_user_dir,
                                                  std::optional<std::string_view> fallback_user_dir);
// Arguments that make a bash agent terminal start through bash/rcfile
// ("--rcfile", path); bash must then run interactive and not as a login
// shell. Empty for other shells.
std::vector<std::string> shell_startup_args_for(std::string_view shell);

// The user's shell: $SHELL, else the password database, else "/bin/sh".
std::string user_login_shell();

// ---- login environment ----

// Runs the user's login shell once and reads back its environment, in the
// order printed. Blocks for up to about 12 s; never on the main thread.
// Empty when anything fails (reported on standard error).
std::vector<std::pair<std::string, std::string>> capture_login_shell_environment();

struct LoginCaptureLimits {
  std::chrono::milliseconds shell = std::chrono::seconds(10);
  std::chrono::milliseconds drain = std::chrono::seconds(2);
};
// The same with a given shell and limits (tests).
std::vector<std::pair<std::string, std::string>> capture_login_shell_environment_with(std::string_view shell,
                                                                                     LoginCaptureLimits limits);

}  // namespace qz_settings::shell_hooks
