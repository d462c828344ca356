#pragma once
// The purposes a routing decision is made for, and their buckets.

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/enum_table.h"

namespace qz_settings {

enum class ActionBucket : uint8_t { SessionDefault, Fast, Thorough };

enum class AiRoutingTarget : uint8_t {
  SessionDefault,
  InlineCommit,
  CreatePr,
  CommitPush,
  ResolveConflicts,
  Review,
  FixCi,
  FixMergeBlocked,
  FixComments,
  FixChanges,
};

template <>
struct EnumInfo<AiRoutingTarget> {
  static constexpr std::array<std::string_view, 10> names{
      "session_default", "inline_commit", "create_pr",         "commit_push",  "resolve_conflicts",
      "review",          "fix_ci",        "fix_merge_blocked", "fix_comments", "fix_changes"};
};

constexpr ActionBucket bucket_of(AiRoutingTarget target) {
  switch (target) {
    case AiRoutingTarget::SessionDefault:
      return ActionBucket::SessionDefault;
    case AiRoutingTarget::InlineCommit:
    case AiRoutingTarget::CreatePr:
    case AiRoutingTarget::CommitPush:
      return ActionBucket::Fast;
    default:
      return ActionBucket::Thorough;
  }
}

constexpr auto kAllTargets = enum_values<AiRoutingTarget>();

}  // namespace qz_settings
