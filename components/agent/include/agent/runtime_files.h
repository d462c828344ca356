#pragma once
// The small files through which hook scripts find and authenticate to this
// instance's hook endpoint, under the data directory (~/.quorvex):
//
//   hook-port                    the port of the instance that bound last
//   hook-token                   that instance's hook token
//   instances/<pid>/hook-port    this instance's port
//   instances/<pid>/hook-token   this instance's hook token
//
// Ports are written in decimal followed by a line feed; tokens are 64
// lowercase hex digits followed by a line feed, in files of mode 0600 (the
// instance folder is 0700). Every file is replaced atomically.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace qz_agent {

// ~/.quorvex, or nothing without a home directory.
std::optional<std::filesystem::path> runtime_quorvex_dir();

util::Result<void> write_hook_port_discovery(const std::filesystem::path& data_dir, uint16_t port);
util::Result<void> write_hook_port_file(const std::filesystem::path& data_dir, uint16_t port, pid_t pid);
util::Result<void> write_hook_token_discovery(const std::filesystem::path& data_dir, std::string_view token);
util::Result<void> write_hook_token_file(const std::filesystem::path& data_dir, std::string_view token, pid_t pid);

// 32 bytes from the system's random source as 64 lowercase hex digits.
std::string generate_hook_token();

// Compares in time independent of where the texts differ; an empty
// expected token matches nothing.
bool hook_token_matches(std::string_view expected, std::string_view given);

}  // namespace qz_agent
