#include "git_types/github.h"

#include <array>

namespace qz_git_types {
namespace {

constexpr std::array<std::string_view, 5> kMergeStatus = {"Clean", "Behind", "Conflicts", "Blocked", "Draft"};
constexpr std::array<std::string_view, 3> kMergeable = {"Mergeable", "Conflicting", "Unknown"};
constexpr std::array<std::string_view, 4> kReview = {"Approved", "ChangesRequested", "ReviewRequired", "None"};
constexpr std::array<std::string_view, 4> kChecks = {"Passing", "Failing", "Pending", "None"};
constexpr std::array<std::string_view, 5> kCheckRun = {"Passing", "Failing", "Pending", "ActionRequired", "Skipped"};

template <class E, size_t N>
util::Result<E> parse_enum(const util::Json& json, const char* key, const std::array<std::string_view, N>& names) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return util::fail("\"{}\" must be a string", key);
  const auto& text = it->template get_ref<const std::string&>();
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return util::fail("unknown value \"{}\" for \"{}\"", text, key);
}

util::Json optional_text(const std::optional<std::string>& v) { return v ? util::Json(*v) : util::Json(nullptr); }

util::Result<std::optional<std::string>> read_optional_text(const util::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return util::fail("\"{}\" must be a string or null", key);
  return std::optional<std::string>(it->get<std::string>());
}

util::Result<std::string> read_text(const util::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return util::fail("\"{}\" must be a string", key);
  return it->get<std::string>();
}

util::Result<uint32_t> read_u32(const util::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_number_unsigned() || it->get<uint64_t>() > UINT32_MAX) {
    return util::fail("\"{}\" must be an unsigned 32-bit number", key);
  }
  return static_cast<uint32_t>(it->get<uint64_t>());
}

util::Result<bool> read_bool(const util::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_boolean()) return util::fail("\"{}\" must be a boolean", key);
  return it->get<bool>();
}

}  // namespace

std::string_view to_string(PrMergeStatus v) { return kMergeStatus[static_cast<size_t>(v)]; }
std::string_view to_string(PrMergeableState v) { return kMergeable[static_cast<size_t>(v)]; }
std::string_view to_string(PrReviewDecision v) { return kReview[static_cast<size_t>(v)]; }
std::string_view to_string(PrChecksStatus v) { return kChecks[static_cast<size_t>(v)]; }
std::string_view to_string(CheckRunStatus v) { return kCheckRun[static_cast<size_t>(v)]; }

util::Json to_json(const CheckDetail& check) {
  util::Json j = util::Json::object();
  j["name"] = check.name;
  j["status"] = to_string(check.status);
  j["details_url"] = optional_text(check.details_url);
  j["started_at"] = optional_text(check.started_at);
  j["completed_at"] = optional_text(check.completed_at);
  return j;
}

util::Json to_json(const PrInfo& pr) {
  util::Json j = util::Json::object();
  j["number"] = pr.number;
  j["url"] = pr.url;
  j["title"] = optional_text(pr.title);
  j["merge_status"] = to_string(pr.merge_status);
  j["mergeable_state"] = to_string(pr.mergeable_state);
  j["review_decision"] = to_string(pr.review_decision);
  j["checks_status"] = to_string(pr.checks_status);
  j["checks_failed"] = pr.checks_failed;
  j["checks_pending"] = pr.checks_pending;
  j["checks_total"] = pr.checks_total;
  j["unresolved_comment_count"] = pr.unresolved_comment_count;
  j["is_draft"] = pr.is_draft;
  j["is_merged"] = pr.is_merged;
  j["is_closed"] = pr.is_closed;
  util::Json checks = util::Json::array();
  for (const auto& c : pr.checks) checks.push_back(to_json(c));
  j["checks"] = std::move(checks);
  j["auto_merge_enabled"] = pr.auto_merge_enabled;
  j["head_oid"] = optional_text(pr.head_oid);
  return j;
}

util::Result<CheckDetail> check_detail_from_json(const util::Json& json) {
  if (!json.is_object()) return util::fail("check must be an object");
  CheckDetail c;
  c.name = QZ_TRY(read_text(json, "name"));
  c.status = QZ_TRY(parse_enum<CheckRunStatus>(json, "status", kCheckRun));
  c.details_url = QZ_TRY(read_optional_text(json, "details_url"));
  c.started_at = QZ_TRY(read_optional_text(json, "started_at"));
  c.completed_at = QZ_TRY(read_optional_text(json, "completed_at"));
  return c;
}

util::Result<PrInfo> pr_info_from_json(const util::Json& json) {
  if (!json.is_object()) return util::fail("pull request must be an object");
  PrInfo pr;
  pr.number = QZ_TRY(read_u32(json, "number"));
  pr.url = QZ_TRY(read_text(json, "url"));
  pr.title = QZ_TRY(read_optional_text(json, "title"));
  pr.merge_status = QZ_TRY(parse_enum<PrMergeStatus>(json, "merge_status", kMergeStatus));
  pr.mergeable_state = QZ_TRY(parse_enum<PrMergeableState>(json, "mergeable_state", kMergeable));
  pr.review_decision = QZ_TRY(parse_enum<PrReviewDecision>(json, "review_decision", kReview));
  pr.checks_status = QZ_TRY(parse_enum<PrChecksStatus>(json, "checks_status", kChecks));
  pr.checks_failed = QZ_TRY(read_u32(json, "checks_failed"));
  pr.checks_pending = QZ_TRY(read_u32(json, "checks_pending"));
  pr.checks_total = QZ_TRY(read_u32(json, "checks_total"));
  pr.unresolved_comment_count = QZ_TRY(read_u32(json, "unresolved_comment_count"));
  pr.is_draft = QZ_TRY(read_bool(json, "is_draft"));
  pr.is_merged = QZ_TRY(read_bool(json, "is_merged"));
  pr.is_closed = QZ_TRY(read_bool(json, "is_closed"));
  auto checks = json.find("checks");
  if (checks == json.end() || !checks->is_array()) return util::fail("\"checks\" must be an array");
  for (const auto& c : *checks) pr.checks.push_back(QZ_TRY(check_detail_from_json(c)));
  pr.auto_merge_enabled = QZ_TRY(read_bool(json, "auto_merge_enabled"));
  pr.head_oid = QZ_TRY(read_optional_text(json, "head_oid"));
  return pr;
}

std::vector<MergeStrategy> AllowedMergeStrategies::allowed() const {
  std::vector<MergeStrategy> out;
  if (allow_squash_merge) out.push_back(MergeStrategy::Squash);
  if (allow_merge_commit) out.push_back(MergeStrategy::MergeCommit);
  if (allow_rebase_merge) out.push_back(MergeStrategy::Rebase);
  return out;
}

}  // namespace qz_git_types
