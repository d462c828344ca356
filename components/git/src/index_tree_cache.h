#pragma once
// The tree cache that git and libgit2 keep in the index file.
//
// While an entry is valid, its tree id is the tree the index would write for
// that folder, so a folder whose cached tree equals HEAD's has nothing
// staged. Comparing two ids replaces a walk of the folder's trees against its
// index entries.

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz_git {

// One folder of the tree cache. A valid entry (`oid` set) covers `entries`
// index entries, which together make exactly that tree.
struct CachedTree {
  std::string name;  // path component; empty for the root
  long long entries = -1;
  std::optional<git_oid> oid;
  std::vector<CachedTree> children;
};

// The whole tree cache of an index file's bytes holding `entry_count`
// entries; nothing when the file does not parse or has no tree cache.
std::optional<CachedTree> index_file_tree_cache(std::string_view file, size_t entry_count);
// The tree cache of `index` as it is loaded now: read from its file, used
// only when the file still holds exactly what was loaded (same checksum).
std::optional<CachedTree> loaded_index_tree_cache(git_index* index);

}  // namespace qz_git
