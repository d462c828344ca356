#pragma once
// Runs `git`, `gh` and `glab` for the rest of the application so that a
// child never waits for a human and never runs past its caller's time-out.
//
// A non-interactive child gets no terminal prompt, no credential dialog and
// SSH in batch mode, reads standard input from /dev/null and leads a process
// group of its own; on time-out (and after it exits, for anything it left
// behind) the whole group is killed. A non-zero exit is not an error here:
// callers look at `status` and build their own message from `stderr_text`.
//
//   auto out = qz_git::run_noninteractive_command_with_timeout(
//       "git", {"fetch", "origin"}, repo, 300, "git fetch");
//   if (!out) return out.error();                 // could not run, timed out
//   if (!out->status.success()) ...               // ran and failed
//
// Every call blocks its thread for the whole run: call from background work.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/process.h"

namespace qz_git {

struct CommandOutput {
  util::process::ExitStatus status;
  std::string stdout_text;  // every byte, as received
  std::string stderr_text;
};

// Sets the no-prompt environment and /dev/null as standard input.
util::process::Command& configure_noninteractive_command(util::process::Command& command);

// Ends with the child's output when it exits within `timeout`, whatever its
// status; errors: "failed to start {label}", "{label} timed out after {s}s[: stderr]".
util::Result<CommandOutput> run_command_with_timeout(util::process::Command command,
                                                     std::chrono::duration<double> timeout, std::string_view label);

util::Result<CommandOutput> run_noninteractive_command_with_timeout(std::string program,
                                                                    std::vector<std::string> args,
                                                                    const std::filesystem::path& cwd,
                                                                    uint64_t timeout_seconds, std::string_view label);

// The SSH command a child gets from the user's own `GIT_SSH_COMMAND` value
// (unset, blank or not UTF-8: "ssh"), with batch mode added unless present.
std::string batch_mode_ssh_command(std::optional<std::string_view> user_value);

// Child output as text: invalid UTF-8 replaced, white space trimmed.
std::string decode_trimmed(std::string_view bytes);
// Child output as text: invalid UTF-8 replaced, nothing trimmed.
std::string decode_lossy(std::string_view bytes);

}  // namespace qz_git
