#include "agent/runtime_files.h"

#include <sys/random.h>

#include <array>

#include <fmt/format.h>

#include "util/fatal.h"
#include "util/fs.h"
#include "util/paths.h"

namespace qz_agent {
namespace fs = std::filesystem;

std::optional<fs::path> runtime_quorvex_dir() {
  auto home = util::paths::try_home_dir();
  if (!home) return std::nullopt;
  return *home / ".quorvex";
}

namespace {

util::Result<void> write_small_file(const fs::path& path, std::string_view text, mode_t mode) {
  QZ_TRY_CONTEXT(util::fs::create_dirs(path.parent_path(), util::fs::kPrivateDirMode), "failed to create {}",
                 path.parent_path().string());
  return util::with_context(util::fs::write_atomic(path, text, {.mode = mode}),
                            fmt::format("failed to write {}", path.string()));
}

fs::path instance_dir(const fs::path& data_dir, pid_t pid) {
  return data_dir / "instances" / std::to_string(pid);
}

}  // namespace

util::Result<void> write_hook_port_discovery(const fs::path& data_dir, uint16_t port) {
  return write_small_file(data_dir / "hook-port", fmt::format("{}\n", port), 0644);
}

util::Result<void> write_hook_port_file(const fs::path& data_dir, uint16_t port, pid_t pid) {
  return write_small_file(instance_dir(data_dir, pid) / "hook-port", fmt::format("{}\n", port), 0644);
}

util::Result<void> write_hook_token_discovery(const fs::path& data_dir, std::string_view token) {
  return write_small_file(data_dir / "hook-token", fmt::format("{}\n", token), util::fs::kPrivateMode);
}

util::Result<void> write_hook_token_file(const fs::path& data_dir, std::string_view token, pid_t pid) {
  return write_small_file(instance_dir(data_dir, pid) / "hook-token", fmt::format("{}\n", token),
                          util::fs::kPrivateMode);
}

std::string generate_hook_token() {
  std::array<unsigned char, 32> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      util::fatal("failed to read the system's random source");
    }
    filled += static_cast<size_t>(n);
  }
  std::string token;
  token.reserve(64);
  for (unsigned char b : bytes) token += fmt::format("{:02x}", b);
  return token;
}

bool hook_token_matches(std::string_view expected, std::string_view given) {
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

}  // namespace qz_agent
