// The time-limited runner behind every probe of an outside program.
#include <cstdlib>

#include "settings/shell_hooks.h"
#include "settings/tool_detection.h"
#include "util/process.h"
#include "util/utf8.h"

namespace qz_settings::tool_status {
namespace {

constexpr auto kProbeLimit = std::chrono::seconds(5);

std::optional<std::string> run_probe(util::process::Command command, std::optional<std::string> input,
                                     std::chrono::milliseconds limit, std::optional<std::string_view> search_path) {
  command.set_env("PATH", path_without_shims(search_path));
  auto output = util::process::run(command, {.stdin_data = std::move(input), .timeout = limit});
  if (!output || !output->status.success()) return std::nullopt;
  if (!util::utf8::is_valid(output->stdout_text)) return std::nullopt;
  return std::move(output->stdout_text);
}

}  // namespace

std::string path_without_shims(std::optional<std::string_view> search_path) {
  std::string value;
  if (search_path) {
    value = *search_path;
  } else if (const char* own = std::getenv("PATH"); own && util::utf8::is_valid(own)) {
    value = own;
  }
  std::string out;
  bool first = true;
  for (size_t start = 0;;) {
    size_t end = value.find(':', start);
    std::string_view entry = std::string_view(value).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!entry.ends_with(".quorvex/bin") && !entry.ends_with(".quorvex-dev/bin")) {
      if (!first) out += ':';
      out += entry;
      first = false;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::optional<std::string> run_command_with_timeout(std::string_view program, const std::vector<std::string>& args,
                                                    std::chrono::milliseconds limit,
                                                    std::optional<std::string_view> search_path) {
  return run_probe(util::process::Command(std::string(program), args), std::nullopt, limit, search_path);
}

std::optional<std::string> run_command_with_input_timeout(std::string_view program,
                                                          std::optional<std::string_view> search_path) {
  util::process::Command command(std::string(program), {"--mode", "rpc", "--no-session"});
  return run_probe(std::move(command), std::string("{\"type\":\"get_available_models\"}\n"), kProbeLimit, search_path);
}

std::optional<std::string> run_managed_wrapper_with_timeout(std::string_view command,
                                                            const std::vector<std::string>& args) {
  (void)shell_hooks::ensure_wrapper_fresh_for_command(command);
  auto bin = shell_hooks::bin_dir();
  if (!bin) return std::nullopt;
  std::filesystem::path wrapper = *bin / std::string(command);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(wrapper, ec)) return std::nullopt;
  return run_command_with_timeout(wrapper.string(), args, kProbeLimit, std::nullopt);
}

}  // namespace qz_settings::tool_status
