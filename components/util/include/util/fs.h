#pragma once
// Reading and writing whole files.
//
// `write_atomic` never leaves a half-written file behind: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over
// the target, and the folder is flushed too. A failure at any step leaves
// the previous file untouched.
//
//   QZ_TRY(util::fs::write_atomic(path, text, {.mode = util::fs::kPrivateMode}));

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace util::fs {

// For files that may hold secrets or private state.
inline constexpr mode_t kPrivateMode = 0600;
inline constexpr mode_t kPrivateDirMode = 0700;

struct WriteOptions {
  // The new file's permissions. Unset: those of the file being replaced, or
  // 0644 for a new file.
  std::optional<mode_t> mode;
};

Result<void> write_atomic(const std::filesystem::path& path, std::string_view bytes, WriteOptions options = {});

Result<std::string> read_to_string(const std::filesystem::path& path);

// Creates the folder and its parents; folders it creates get `mode`.
Result<void> create_dirs(const std::filesystem::path& path, mode_t mode = 0755);

}  // namespace util::fs
