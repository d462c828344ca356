#pragma once
// Which outside programs are installed: the fixed table of known programs,
// resolving each on a search path, the detection pass over all of them, and
// the time-limited process runner every probe of outside programs uses.
//
// Everything here blocks (up to the sum of its time limits) and belongs on
// a background thread. Failures never surface: a program that cannot run,
// fails, times out or prints invalid UTF-8 reads as "no output".
//
//   auto tools = tool_status::check_all_tools_with_path(previous.tools, login_path);

#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/tool_status.h"

namespace qz_settings::tool_status {

struct ToolDef {
  std::string_view key;
  std::string_view command;
  std::string_view display_name;
  std::string_view description;
  std::string_view install_url;
  int group = 0;  // 0 version control, 1 main agents, 2 the others
};

std::span<const ToolDef> known_tools();
// The row with exactly this key (case-sensitive).
const ToolDef* tool_def(std::string_view key);

// The search path (none: this process's PATH) without the wrapper folders
// (entries ending in ".quorvex/bin" or ".quorvex-dev/bin").
std::string path_without_shims(std::optional<std::string_view> search_path);

// Runs the program with the arguments, PATH = path_without_shims(search_path),
// standard input from /dev/null; its standard output when it exits with 0
// within the limit, else nothing.
std::optional<std::string> run_command_with_timeout(std::string_view program, const std::vector<std::string>& args,
                                                    std::chrono::milliseconds limit,
                                                    std::optional<std::string_view> search_path);
// `<program> --mode rpc --no-session` asked once for its models over stdin.
std::optional<std::string> run_command_with_input_timeout(std::string_view program,
                                                          std::optional<std::string_view> search_path);
// The application's own wrapper of the command (brought up to date first).
std::optional<std::string> run_managed_wrapper_with_timeout(std::string_view command,
                                                            const std::vector<std::string>& args);

// `which <command>`: the first line of its answer, trimmed; nothing when blank.
std::optional<std::string> resolve_tool_path_with_path(std::string_view command,
                                                       std::optional<std::string_view> search_path);

// One entry per known program; recent positive answers (under 10 minutes,
// path still there) are reused instead of probed again.
std::map<std::string, ToolEntry> check_all_tools_with_path(const std::map<std::string, ToolEntry>& previous,
                                                           std::optional<std::string_view> search_path);

}  // namespace qz_settings::tool_status
