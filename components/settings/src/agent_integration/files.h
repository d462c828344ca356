#pragma once
// How the installer writes: every file replaced atomically with an explicit
// mode, every folder it owns kept private.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace qz_settings::shell_hooks {

inline constexpr mode_t kScriptMode = 0755;
inline constexpr mode_t kDataMode = 0600;
inline constexpr mode_t kDirMode = 0700;

// Creates the folder with its parents (0700) and sets 0700 on it.
util::Result<void> make_private_dir(const std::filesystem::path& dir);
util::Result<void> write_file(const std::filesystem::path& path, std::string_view text, mode_t mode);

// A file of the user's: written only when `text` differs from what is there,
// through its symlinks, keeping its mode (new files get 0600).
util::Result<void> update_user_file(const std::filesystem::path& path, std::string_view text);

enum class FileCheck { Fresh, Stale };
// Compares a file with the text it should hold; a missing file is stale,
// another read error is returned. With `executable`, a file without any
// execute bit is stale too.
util::Result<FileCheck> check_file(const std::filesystem::path& path, std::string_view expected, bool executable);

}  // namespace qz_settings::shell_hooks
