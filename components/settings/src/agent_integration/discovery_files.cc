// The hook endpoint's port and token files, read back by every hook script.
#include <unistd.h>

#include <fmt/format.h>

#include "agent_integration/files.h"
#include "settings/shell_hooks.h"

namespace qz_settings::shell_hooks {
namespace fs = std::filesystem;
namespace {

// Folders 0700 and files 0600 even for the port: nothing outside this user
// has reason to find the endpoint.
util::Result<void> write_discovery_file(const fs::path& path, std::string_view text) {
  QZ_TRY(make_private_dir(path.parent_path()));
  return write_file(path, text, kDataMode);
}

fs::path instance_dir(const fs::path& data_dir, pid_t pid) { return data_dir / "instances" / std::to_string(pid); }

}  // namespace

util::Result<void> write_hook_port_discovery(const fs::path& data_dir, uint16_t port) {
  return write_discovery_file(data_dir / "hook-port", fmt::format("{}\n", port));
}

util::Result<void> write_hook_port_file(const fs::path& data_dir, uint16_t port, pid_t pid) {
  return write_discovery_file(instance_dir(data_dir, pid) / "hook-port", fmt::format("{}\n", port));
}

util::Result<void> write_hook_token_discovery(const fs::path& data_dir, std::string_view token) {
  return write_discovery_file(data_dir / "hook-token", fmt::format("{}\n", token));
}

util::Result<void> write_hook_token_file(const fs::path& data_dir, std::string_view token, pid_t pid) {
  return write_discovery_file(instance_dir(data_dir, pid) / "hook-token", fmt::format("{}\n", token));
}

util::Result<void> write_hook_port_discovery(uint16_t port) {
  auto data = data_dir();
  if (!data) return {};
  return write_hook_port_discovery(*data, port);
}

util::Result<void> write_hook_port_file(uint16_t port) {
  auto data = data_dir();
  if (!data) return {};
  return write_hook_port_file(*data, port, ::getpid());
}

util::Result<void> write_hook_token_discovery(std::string_view token) {
  auto data = data_dir();
  if (!data) return {};
  return write_hook_token_discovery(*data, token);
}

util::Result<void> write_hook_token_file(std::string_view token) {
  auto data = data_dir();
  if (!data) return {};
  return write_hook_token_file(*data, token, ::getpid());
}

}  // namespace qz_settings::shell_hooks
