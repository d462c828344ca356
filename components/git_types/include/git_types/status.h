#pragma once
// The state of one changed path of a work tree, as the status list reports
// it, and the order-independent fingerprint that tells views a list changed.
//
// Values are plain and copyable; they travel from background sweeps to the UI
// thread and into the diff snapshot cache (as JSON).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "util/json.h"
#include "util/error.h"

namespace qz_git_types {

// HEAD against the index.
enum class StagedStatus : uint8_t { None, Added, Modified, Deleted, Renamed };
// The index against the work tree.
enum class WorkingStatus : uint8_t { None, Modified, Deleted, Untracked };

std::string_view to_string(StagedStatus s);
std::string_view to_string(WorkingStatus s);
std::optional<StagedStatus> parse_staged_status(std::string_view text);
std::optional<WorkingStatus> parse_working_status(std::string_view text);

struct FileStatus {
  std::filesystem::path path;  // relative to the work tree, "/"-separated
  StagedStatus staged = StagedStatus::None;
  WorkingStatus working = WorkingStatus::None;

  bool operator==(const FileStatus&) const = default;
  // By path (component-wise), then staged, then working.
  std::strong_ordering operator<=>(const FileStatus& other) const;
};

// Equal for equal multisets of records, whatever their order.
uint64_t fingerprint_file_statuses(std::span<const FileStatus> statuses);

// {"path": ..., "staged": "Added", "working": "None"}; a path that is not
// valid UTF-8 cannot be written.
util::Result<util::Json> to_json(const FileStatus& status);
util::Result<FileStatus> file_status_from_json(const util::Json& json);

}  // namespace qz_git_types
