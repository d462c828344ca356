#pragma once
// Names used as folder names inside a Corvale parent folder.

#include <string_view>

#include "util/error.h"

namespace qz_git {

// A group or child name must be one plain folder name inside the parent:
// not empty, not "." or "..", not "main" (the shared folder) for groups, no
// "/" or NUL.
util::Result<void> check_group_name(std::string_view name);
util::Result<void> check_child_name(std::string_view name);

}  // namespace qz_git
