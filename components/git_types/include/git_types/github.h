#pragma once
// The pull/merge-request record that the pull-request service fills from the
// forge tools, caches and hands to the views, the identity of a repository on
// a GitHub host, and the merge methods a repository allows.
//
// Enumerations are written to JSON as their value names, in declaration
// order; optional fields are written as null when absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/json.h"

namespace qz_git_types {

enum class PrMergeStatus : uint8_t { Clean, Behind, Conflicts, Blocked, Draft };
enum class PrMergeableState : uint8_t { Mergeable, Conflicting, Unknown };
enum class PrReviewDecision : uint8_t { Approved, ChangesRequested, ReviewRequired, None };
enum class PrChecksStatus : uint8_t { Passing, Failing, Pending, None };
enum class CheckRunStatus : uint8_t { Passing, Failing, Pending, ActionRequired, Skipped };

std::string_view to_string(PrMergeStatus v);
std::string_view to_string(PrMergeableState v);
std::string_view to_string(PrReviewDecision v);
std::string_view to_string(PrChecksStatus v);
std::string_view to_string(CheckRunStatus v);

struct CheckDetail {
  std::string name;
  CheckRunStatus status = CheckRunStatus::Pending;
  std::optional<std::string> details_url;
  std::optional<std::string> started_at;
  std::optional<std::string> completed_at;
  bool operator==(const CheckDetail&) const = default;
};

struct PrInfo {
  uint32_t number = 0;
  std::string url;
  std::optional<std::string> title;
  PrMergeStatus merge_status = PrMergeStatus::Clean;
  PrMergeableState mergeable_state = PrMergeableState::Unknown;
  PrReviewDecision review_decision = PrReviewDecision::None;
  PrChecksStatus checks_status = PrChecksStatus::None;
  uint32_t checks_failed = 0;
  uint32_t checks_pending = 0;
  uint32_t checks_total = 0;
  uint32_t unresolved_comment_count = 0;
  bool is_draft = false;
  bool is_merged = false;
  bool is_closed = false;
  std::vector<CheckDetail> checks;
  bool auto_merge_enabled = false;
  std::optional<std::string> head_oid;
  bool operator==(const PrInfo&) const = default;
};

util::Json to_json(const CheckDetail& check);
util::Json to_json(const PrInfo& pr);
util::Result<CheckDetail> check_detail_from_json(const util::Json& json);
util::Result<PrInfo> pr_info_from_json(const util::Json& json);

struct GitHubRepo {
  std::string host;
  std::string owner;
  std::string name;
  bool operator==(const GitHubRepo&) const = default;
};

enum class MergeStrategy : uint8_t { MergeCommit, Squash, Rebase };

struct AllowedMergeStrategies {
  bool allow_merge_commit = false;
  bool allow_squash_merge = false;
  bool allow_rebase_merge = false;

  // In order of offer: squash first, then merge commit, then rebase.
  std::vector<MergeStrategy> allowed() const;
  bool operator==(const AllowedMergeStrategies&) const = default;
};

}  // namespace qz_git_types
