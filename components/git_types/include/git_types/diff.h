#pragma once
// The diff value types that the whole application shares: changed files with
// their hunks (the diff view), changed files with line counts (the change
// list, the sweeps, the local API), commit logs, branch lists, and what a
// worktree's diff compares.
//
// Several of them are written as JSON by the on-disk diff snapshot cache; the
// keys and texts of those forms are part of the types.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"
#include "util/json.h"

namespace qz_git_types {

enum class DiffFileStatus : uint8_t { Added = 0, Modified = 1, Deleted = 2, Renamed = 3 };
std::string_view to_string(DiffFileStatus s);
std::optional<DiffFileStatus> parse_diff_file_status(std::string_view text);

struct DiffFile {
  std::filesystem::path path;  // relative to the work tree
  DiffFileStatus status = DiffFileStatus::Modified;
  bool operator==(const DiffFile&) const = default;
};

enum class DiffLineOrigin : uint8_t { Context = 0, Addition = 1, Deletion = 2 };
std::string_view to_string(DiffLineOrigin o);

struct DiffLine {
  std::string content;
  DiffLineOrigin origin = DiffLineOrigin::Context;
  bool operator==(const DiffLine&) const = default;
};

// Every hunk of one file shares one immutable copy of the file's patch text.
using SharedPatchText = std::shared_ptr<const std::string>;

struct DiffHunk {
  std::string header;
  std::vector<DiffLine> lines;
  SharedPatchText patch_text;  // null or empty unless the producer kept it
  uint32_t old_start = 0;
  uint32_t old_lines = 0;
  uint32_t new_start = 0;
  uint32_t new_lines = 0;

  std::string_view patch() const { return patch_text ? std::string_view(*patch_text) : std::string_view(); }
  // The patch text is not part of a hunk's value.
  bool operator==(const DiffHunk& o) const {
    return header == o.header && lines == o.lines && old_start == o.old_start && old_lines == o.old_lines &&
           new_start == o.new_start && new_lines == o.new_lines;
  }
};

using DiffEntry = std::pair<DiffFile, std::vector<DiffHunk>>;

struct DiffEntriesAndStats {
  std::vector<DiffEntry> entries;  // in the diff's delta order
  uint64_t additions = 0;
  uint64_t deletions = 0;
  uint64_t fingerprint = 0;
};

// Hash of a list of entries: paths, statuses, hunk headers and lines; line
// numbers and patch text are left out.
uint64_t fingerprint_diff_entries(const std::vector<DiffEntry>& entries);

struct CommitFile {
  std::string file;  // relative to the work tree
  DiffFileStatus status = DiffFileStatus::Modified;
  uint64_t additions = 0;
  uint64_t deletions = 0;
  bool operator==(const CommitFile&) const = default;
};

struct BranchInfo {
  std::string name;  // without refs/heads/ (local) or origin/ (remote)
  bool is_current = false;
  bool is_remote = false;
  bool operator==(const BranchInfo&) const = default;
};

struct CommitEntry {
  std::string hash;  // 40 lower-case hexadecimal digits
  std::string summary;
  std::vector<CommitFile> files;
  bool operator==(const CommitEntry&) const = default;
};

// What a worktree's diff compares: the work tree against HEAD, or against a
// base branch.
struct DiffMode {
  enum class Kind : uint8_t { WorkingDirectory, BranchComparison };
  Kind kind = Kind::WorkingDirectory;
  std::string base_branch;  // empty for WorkingDirectory

  static DiffMode working_directory() { return {}; }
  static DiffMode branch_comparison(std::string base) { return {Kind::BranchComparison, std::move(base)}; }
  bool is_branch_comparison() const { return kind == Kind::BranchComparison; }
  bool operator==(const DiffMode&) const = default;
};
// The form used in log lines: WorkingDirectory, or
// BranchComparison { base_branch: "main" } with quotes and backslashes escaped.
std::string to_debug_string(const DiffMode& mode);

enum class HunkAction : uint8_t { Stage = 0, Unstage = 1, Revert = 2 };
std::string_view to_string(HunkAction a);

// Which comparison a hunk load reads.
enum class HunkSource : uint8_t {
  Committed = 0,      // merge base with the base branch -> HEAD
  Uncommitted = 1,    // HEAD -> work tree (through the index)
  Unstaged = 2,       // index -> work tree
  AgainstBranch = 3,  // merge base with the base branch -> work tree
};

// JSON forms (keys in the order shown by each to_json).
util::Result<util::Json> to_json(const DiffFile& file);
util::Json to_json(const DiffLine& line);
util::Json to_json(const DiffHunk& hunk);
util::Result<util::Json> entries_to_json(const std::vector<DiffEntry>& entries);
util::Json to_json(const CommitFile& file);
util::Json to_json(const BranchInfo& branch);
util::Json to_json(const DiffMode& mode);

util::Result<DiffFile> diff_file_from_json(const util::Json& json);
util::Result<DiffHunk> diff_hunk_from_json(const util::Json& json);
util::Result<std::vector<DiffEntry>> entries_from_json(const util::Json& json);
// The JSON form carries no status: files read back count as Modified.
util::Result<CommitFile> commit_file_from_json(const util::Json& json);
util::Result<BranchInfo> branch_info_from_json(const util::Json& json);
util::Result<DiffMode> diff_mode_from_json(const util::Json& json);

}  // namespace qz_git_types
