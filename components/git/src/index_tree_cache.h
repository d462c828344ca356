#pragma once
// The root of the tree cache that git and libgit2 keep in the index file.
//
// While the root entry is valid, its tree id is the tree the index would
// write, so an index whose cached root equals HEAD's tree has nothing staged.
// Comparing two ids replaces a walk of every tree of HEAD against every index
// entry (tens of milliseconds on a large repository).

#include <git2.h>

#include <optional>
#include <string_view>

namespace qz_git {

// The id of the root tree recorded in the index file's bytes, when the file
// parses, its root entry is valid and covers all `entry_count` entries.
// Nothing otherwise.
std::optional<git_oid> index_file_root_tree(std::string_view file, size_t entry_count);

// The root tree of `index` as it is loaded now: read from its file, used
// only when the file still holds exactly what was loaded (same checksum).
std::optional<git_oid> loaded_index_root_tree(git_index* index);

}  // namespace qz_git
