#pragma once
// Places of the per-user runtime files under ~/.quorvex and the marker files
// of a worktree whose branch still awaits its final name.
//
// The home directory is read from $HOME at every call (the password
// database when it is unset or empty), so tests can point it elsewhere.
// Functions keep no state and may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace qz_settings {

std::optional<std::filesystem::path> home_dir();

std::optional<std::filesystem::path> runtime_quorvex_dir();
std::optional<std::filesystem::path> instances_runtime_root();
// instances/<pid>/hook-port of this process (written by
// shell_hooks::write_hook_port_file).
std::optional<std::filesystem::path> hook_port_file_path();
std::optional<std::filesystem::path> knowledge_db_path();
std::optional<std::filesystem::path> user_layout_recipes_dir();

// The worktree path as one file name: "%" then "/", "\" and ":" escaped.
std::string encode_worktree_path(const std::filesystem::path& worktree);

// These fail when there is no home directory, or when the encoded name is
// longer than a file name may be.
util::Result<std::filesystem::path> worktree_layout_recipes_dir(const std::filesystem::path& worktree);
util::Result<std::filesystem::path> pending_rename_marker_path(const std::filesystem::path& worktree);
util::Result<std::filesystem::path> pending_rename_rule_path(const std::filesystem::path& worktree);
util::Result<std::filesystem::path> pending_rename_branch_path(const std::filesystem::path& worktree);

// Absent when missing, unreadable or blank.
std::optional<std::string> read_pending_rename_rule(const std::filesystem::path& worktree);
std::optional<std::string> read_pending_rename_branch(const std::filesystem::path& worktree);
// Whether `branch` is the temporary "qz-" branch recorded for the worktree.
bool pending_setup_rename_matches_branch(const std::filesystem::path& worktree, std::string_view branch);

// "~" and "~/..." under the home directory; anything else unchanged.
std::filesystem::path expand_user_path(const std::filesystem::path& path);

// Paths equal component by component (repeated and trailing separators ignored).
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace qz_settings
