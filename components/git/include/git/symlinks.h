#pragma once
// The symbolic links that tie a Corvale parent folder P together: P/main/<child> points at each child repository's own
// checkout, and every shared entry of P/main (the agent instruction files
// and whatever else the user keeps there) is linked into each branch group
// folder P/<group>.
//
// Links are replaced only when they are links: a file or folder that stands
// where a link should go is never deleted (the operation fails and names
// it). Synchronous file-system code; background threads.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "git/discovery.h"
#include "util/error.h"

namespace qz_git {

// Makes `link` a symbolic link to `target` (paths compared by components).
util::Result<void> ensure_symlink_points_to(const std::filesystem::path& link, const std::filesystem::path& target);
// Removes the link itself, never its target; missing is fine.
util::Result<void> remove_existing_link_path(const std::filesystem::path& link);

// main/<child> -> child path for every child (main is created).
util::Result<void> create_main_symlinks(const std::filesystem::path& main_folder, const std::vector<ChildRepo>& children);
// group/<entry> -> source/<entry> for every entry of source not in `skip`;
// stale links in the group (not files or folders) are removed.
util::Result<void> sync_parent_symlinks(const std::filesystem::path& source, const std::filesystem::path& group,
                                        const std::set<std::string>& skip);

}  // namespace qz_git
