#pragma once
// The hook token that the hook endpoint checks. It is written where the hook
// scripts read it by the settings' discovery writers (settings/shell_hooks.h);
// the data folder is the settings' `runtime_quorvex_dir`.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qz_agent {

// 32 bytes from the system's random source as 64 lowercase hex digits.
std::string generate_hook_token();

// Compares in time independent of where the texts differ; an empty
// expected token matches nothing.
bool hook_token_matches(std::string_view expected, std::string_view given);

}  // namespace qz_agent
