#pragma once
// The per-user data directory and the hook token that the hook endpoint
// checks. The token is written where the hook scripts read it by the
// settings' hook endpoint discovery writers (settings/shell_hooks.h).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qz_agent {

// ~/.quorvex, or nothing without a home directory.
std::optional<std::filesystem::path> runtime_quorvex_dir();

// 32 bytes from the system's random source as 64 lowercase hex digits.
std::string generate_hook_token();

// Compares in time independent of where the texts differ; an empty
// expected token matches nothing.
bool hook_token_matches(std::string_view expected, std::string_view given);

}  // namespace qz_agent
