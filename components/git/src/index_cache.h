#pragma once
// Loaded indexes of large work trees, kept between scans.
//
// Loading a 50,000-entry index (reading it, checking its checksum, building
// the entries) costs as much as a quarter of a status read, and status is
// read again and again while the index rarely changes. A kept index is handed
// out only after libgit2 has compared its checksum with the file's and
// reloaded it if they differ, so a scan sees exactly what is on disk.
//
// A kept index belongs to no repository handle: nothing outside the scans
// that take it can modify it. One scan holds it at a time; a second scan of
// the same work tree meanwhile loads its own.

#include <git2.h>

#include <memory>

namespace qz_git {

void keep_index(git_index* index);
using KeptIndex = std::unique_ptr<git_index, void (*)(git_index*)>;

// The repository's index as it is on disk now, with the repository's
// capabilities (case, file modes, links). Nothing when it cannot be read.
// Dropping the result keeps it for the next call.
KeptIndex take_index(git_repository* repo);

}  // namespace qz_git
