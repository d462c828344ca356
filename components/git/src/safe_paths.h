#pragma once
// Guards for file-system changes inside a work tree: a relative path that
// comes from a caller must stay inside the tree and must not reach through a
// symbolic link, so that deleting or writing it can never touch anything
// outside.

#include <filesystem>
#include <string_view>

#include "util/error.h"

namespace qz_git {

// `relative` is non-empty, relative, free of ".." components, and no
// directory between `root` and it is a symbolic link. The last component
// itself may be a link (callers then act on the link, never its target).
util::Result<std::filesystem::path> contained_path(const std::filesystem::path& root, std::string_view relative);

// Deletes `path` without following symbolic links: a link is unlinked, a
// directory removed with its contents (links inside are removed, not
// followed). A missing path is success.
util::Result<void> remove_no_follow(const std::filesystem::path& path);

}  // namespace qz_git
