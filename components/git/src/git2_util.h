#pragma once
// Owning handles and error conversion for libgit2.
//
// Every libgit2 object the layer touches is held in a `Git2Ptr<T>`, so early
// returns never leak. Errors become `util::Error`s whose text ends with
// "; code=<name> (<n>)", which lets callers recognise a kind of failure after
// the error has travelled up through context layers (`libgit2_code_in`).

#include <git2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "git/git2_ptr.h"
#include "util/error.h"

namespace qz_git {

// Initialises libgit2 once per process (also enabling the repository
// extensions the library does not know yet). Every entry point calls it.
void ensure_libgit2();



// Frees a git_buf / git_strarray when leaving scope.
struct BufGuard {
  git_buf buf = GIT_BUF_INIT;
  ~BufGuard() { git_buf_dispose(&buf); }
  std::string_view view() const { return buf.ptr ? std::string_view(buf.ptr, buf.size) : std::string_view(); }
};
struct StrArrayGuard {
  git_strarray array{nullptr, 0};
  ~StrArrayGuard() { git_strarray_dispose(&array); }
};

// The last libgit2 error for the return code `rc`.
util::Error lib_error(int rc);
util::Error lib_error(int rc, std::string context);

// Runs a libgit2 call returning an int code; a negative code is an error.
inline util::Result<void> check(int rc) {
  if (rc < 0) return util::fail(lib_error(rc));
  return {};
}

// The libgit2 error code recorded in any layer of `error`, if there is one.
std::optional<int> libgit2_code_in(const util::Error& error);
bool chain_has_code(const util::Error& error, int code);

std::string oid_hex(const git_oid& oid);
std::optional<git_oid> parse_oid(std::string_view hex);

// A libgit2 path (bytes) as a filesystem path; trailing "/" trimmed.
std::filesystem::path lib_path(const char* path);

// Looks a reference up; nothing when it does not exist or fails.
Git2Ptr<git_reference> find_reference(git_repository* repo, const std::string& name);
// The commit a reference peels to; nothing on any failure.
Git2Ptr<git_commit> peel_to_commit(git_reference* ref);
// A reference's commit id after peeling, or nothing.
std::optional<git_oid> reference_commit_id(git_repository* repo, const std::string& name);
bool local_branch_exists(git_repository* repo, const std::string& name);
// HEAD peeled to a commit / tree; nothing when HEAD is unborn or broken.
Git2Ptr<git_commit> head_commit(git_repository* repo);
Git2Ptr<git_tree> head_tree(git_repository* repo);
// The repository's git directory and work directory (none when bare).
std::filesystem::path git_dir(git_repository* repo);
std::optional<std::filesystem::path> work_dir(git_repository* repo);

// refs/heads/<name> passes libgit2's reference-name rules.
bool is_valid_branch_ref_name(std::string_view name);

// Opens the repository at exactly `repo_path` (no upward search); errors
// "failed to open repo at {repo_path}".
util::Result<Git2Ptr<git_repository>> open_repo_plain(const std::filesystem::path& repo_path);

}  // namespace qz_git
