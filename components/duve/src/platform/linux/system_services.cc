#include "platform/linux/system_services.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "util/log.h"
#include "util/process.h"

namespace duve::linux_platform {
namespace {

util::Result<util::process::Output> run_program(const std::vector<std::string>& argv) {
  util::process::Command command(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()));
  auto output = util::process::run(command);
  if (!output) return util::fail(fmt::format("failed to run {}: {}", argv.front(), output.error().to_string()));
  return std::move(*output);
}

bool is_unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The relaunch watcher: $1 the process to wait for, $2 the program to start.
constexpr const char* kRelaunchScript = R"(
TIMEOUT=300
while kill -0 "$1" 2>/dev/null; do
  TIMEOUT=$((TIMEOUT - 1))
  if [ "$TIMEOUT" -le 0 ]; then
    exit 1
  fi
  sleep 0.1
done
sleep 0.2
exec "$2"
)";

}  // namespace

util::Result<void> launch_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return util::fail("nothing to start");
  // `setsid -f` forks the program into a session of its own and returns at
  // once, so the program is neither our child nor in our process group.
  std::vector<std::string> command{"setsid", "-f"};
  command.insert(command.end(), argv.begin(), argv.end());
  auto output = QZ_TRY(run_program(command));
  if (!output.status.success()) {
    return util::fail(fmt::format("{} could not be started ({}): {}", argv.front(), output.status.to_string(),
                                  output.stderr_text));
  }
  return {};
}

util::Result<void> open_with_default_handler(const std::string& target) {
  return launch_detached({"xdg-open", target});
}

util::Result<void> reveal_in_file_manager(const std::filesystem::path& path) {
  auto shown = run_program({"dbus-send", "--session", "--print-reply", "--reply-timeout=2000",
                            "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                            "org.freedesktop.FileManager1.ShowItems", "array:string:" + file_url(path), "string:"});
  if (shown && shown->status.success()) return {};
  return open_with_default_handler(path.parent_path().empty() ? path.string() : path.parent_path().string());
}

std::string file_url(const std::filesystem::path& path) {
  std::string url = "file://";
  for (unsigned char c : path.string()) {
    if (is_unreserved(c)) {
      url.push_back(static_cast<char>(c));
    } else {
      url += fmt::format("%{:02X}", c);
    }
  }
  return url;
}

std::optional<std::filesystem::path> path_from_file_url(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  if (!url.starts_with(kScheme)) return std::nullopt;
  url.remove_prefix(kScheme.size());
  // "file://host/path": only the local host is ours.
  size_t slash = url.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = url.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  url.remove_prefix(slash);
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      int hi = hex_value(url[i + 1]), lo = hex_value(url[i + 2]);
      if (hi >= 0 && lo >= 0) {
        path.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    path.push_back(url[i]);
  }
  return std::filesystem::path(path);
}

util::Result<std::filesystem::path> current_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return util::fail(fmt::format("cannot read the executable's path: {}", error.message()));
  return path;
}

util::Result<void> spawn_relaunch_watcher(const std::filesystem::path& restart_path) {
  return launch_detached(
      {"/bin/bash", "-c", kRelaunchScript, "restart-watcher", std::to_string(::getpid()), restart_path.string()});
}

util::Result<std::optional<std::vector<std::filesystem::path>>> zenity_open_files(const PathPromptOptions& options) {
  std::vector<std::string> argv{"zenity", "--file-selection", "--separator=\n"};
  if (options.multiple) argv.push_back("--multiple");
  if (options.directories && !options.files) argv.push_back("--directory");
  if (options.prompt) argv.push_back("--title=" + options.prompt->str());
  auto output = QZ_TRY(run_program(argv));
  if (output.status.code == 1) return std::nullopt;
  if (!output.status.success()) return util::fail(fmt::format("zenity failed: {}", output.stderr_text));
  std::vector<std::filesystem::path> paths;
  size_t at = 0;
  const std::string& text = output.stdout_text;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) paths.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

util::Result<std::optional<std::filesystem::path>> zenity_save_file(const std::filesystem::path& directory,
                                                                     const std::optional<std::string>& name) {
  std::filesystem::path start = directory / name.value_or("");
  auto output = QZ_TRY(run_program({"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                    "--filename=" + start.string()}));
  if (output.status.code == 1) return std::nullopt;
  if (!output.status.success()) return util::fail(fmt::format("zenity failed: {}", output.stderr_text));
  std::string text = output.stdout_text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty()) return std::nullopt;
  return std::filesystem::path(text);
}

}  // namespace duve::linux_platform
