#include "settings/project.h"

#include <cmath>

#include "settings/runtime_paths.h"
#include "support/rfc3339.h"
#include "support/text.h"
#include "support/uuid.h"

namespace qz_settings {
namespace {

constexpr double kDecayPerHour = 0.0096270445;  // a half-life of 72 hours

std::optional<Instant> parsed(const std::optional<std::string>& text) {
  return text ? parse_rfc3339(*text) : std::nullopt;
}

// Takes the other's time when this one has none, or when the other parses
// and this one does not parse or is on the losing side of `later_wins`.
void fold_time(std::optional<std::string>& mine, const std::optional<std::string>& theirs, bool later_wins) {
  if (!theirs) return;
  if (!mine) {
    mine = theirs;
    return;
  }
  if (*mine == *theirs) return;
  auto their_time = parse_rfc3339(*theirs);
  if (!their_time) return;
  auto my_time = parse_rfc3339(*mine);
  if (!my_time || (later_wins ? *my_time < *their_time : *my_time > *their_time)) mine = theirs;
}

}  // namespace

Project Project::create(std::string name, std::filesystem::path main_repo_path) {
  Project p;
  p.id = new_uuid_v4();
  p.name = std::move(name);
  p.main_repo_path = std::move(main_repo_path);
  return p;
}

std::string_view Project::display_name() const {
  if (ui_state.display_name) {
    std::string_view trimmed = trim(*ui_state.display_name);
    if (!trimmed.empty()) return trimmed;
  }
  return name;
}

std::filesystem::path Project::worktrees_dir() const {
  if (settings.worktree_root) return expand_user_path(*settings.worktree_root);
  std::filesystem::path base = runtime_quorvex_dir().value_or(std::filesystem::path("."));
  return base / "worktrees" / safe_path_component(name);
}

double WorktreeUsageStats::decayed_score(Clock::time_point now) const {
  auto stamp = parsed(score_updated_at);
  if (!stamp) return usage_score;
  Instant at = instant_of(now);
  int64_t seconds = at.seconds - stamp->seconds;
  if (at.nanos < stamp->nanos) --seconds;  // whole seconds, truncated toward zero
  double hours = static_cast<double>(seconds) / 3600.0;
  if (hours <= 0) return usage_score;
  return usage_score * std::exp(-kDecayPerHour * hours);
}

void WorktreeUsageStats::bump_at(Clock::time_point now) {
  std::string text = format_rfc3339_utc(now);
  usage_score = decayed_score(now) + 1;
  score_updated_at = text;
  last_interaction_at = text;
}

void WorktreeUsageStats::merge_from_at(const WorktreeUsageStats& other, Clock::time_point now) {
  if (other.decayed_score(now) > decayed_score(now)) {
    usage_score = other.usage_score;
    score_updated_at = other.score_updated_at;
  }
  fold_time(created_at, other.created_at, /*later_wins=*/false);
  fold_time(last_interaction_at, other.last_interaction_at, true);
  fold_time(last_uncommitted_change_at, other.last_uncommitted_change_at, true);
  fold_time(last_user_message_at, other.last_user_message_at, true);
}

bool WorktreeUsageStats::record_uncommitted_change_at(std::string_view timestamp) {
  if (!last_uncommitted_change_at) {
    last_uncommitted_change_at = std::string(timestamp);
    return true;
  }
  if (*last_uncommitted_change_at == timestamp) return false;
  auto next = parse_rfc3339(timestamp);
  if (!next) return false;
  auto stored = parse_rfc3339(*last_uncommitted_change_at);
  if (stored && *stored >= *next) return false;
  last_uncommitted_change_at = std::string(timestamp);
  return true;
}

}  // namespace qz_settings

size_t std::hash<qz_settings::Selection>::operator()(const qz_settings::Selection& s) const noexcept {
  size_t h = std::hash<std::string>{}(s.workspace_id);
  auto mix = [&](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>{}(s.project_id));
  mix(s.worktree ? std::hash<std::string>{}(*s.worktree) ^ 0x5bd1e995 : 0);
  mix(s.worktree.has_value());
  return h;
}
