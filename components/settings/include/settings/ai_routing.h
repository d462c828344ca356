#pragma once
// Routing of actions to providers and models.
//
// `AiRoutingDefaults` holds a provider per bucket (session default, fast,
// thorough), per-target provider overrides and the models of each provider.
// Overrides bound to an app, a project or a branch pattern refine it, the
// most specific winning; tier overrides (ai_tiers.h) are laid over it too.
// Resolution always works on copies:
//
//   auto defaults = settings.effective_routing_defaults_with_tier(context);
//   auto [provider, model] = defaults.resolve(AiRoutingTarget::CreatePr);
//
// The ten per-target `choices` are the older form of the routing: kept,
// written and sanitised, but `resolve` never reads them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ai_provider.h"
#include "settings/branch_glob.h"
#include "settings/enum_map.h"
#include "settings/model_lists.h"
#include "settings/routing_target.h"

namespace qz_settings {

// The models one provider uses per bucket and per target.
struct ProviderModelOverrides {
  std::optional<std::string> session_default;
  std::optional<std::string> fast;
  std::optional<std::string> thorough;
  EnumMap<AiRoutingTarget, std::string> action_overrides;

  std::optional<std::string>& bucket_model(ActionBucket bucket);
  const std::optional<std::string>& bucket_model(ActionBucket bucket) const;

  bool operator==(const ProviderModelOverrides&) const = default;
};

using TargetChoices = std::array<ProviderModelChoice, kAllTargets.size()>;
TargetChoices default_target_choices();

struct ResolvedRoute {
  AiProvider provider;
  std::optional<std::string> model;
  bool operator==(const ResolvedRoute&) const = default;
};

struct AiRoutingTierOverrides;
struct AiRoutingOverride;
struct AiRoutingOverridePrecedence;

struct AiRoutingDefaults {
  TargetChoices choices = default_target_choices();  // indexed by target
  AiProvider session_default_provider = AiProvider::ClaudeCode;
  AiProvider fast_provider = AiProvider::OpenaiCodex;
  AiProvider thorough_provider = AiProvider::ClaudeCode;
  bool fast_inherits_session_default = true;
  bool thorough_inherits_session_default = true;
  EnumMap<AiRoutingTarget, AiProvider> action_provider_overrides;
  EnumMap<AiProvider, ProviderModelOverrides> per_provider_models;

  ProviderModelChoice& choice(AiRoutingTarget t) { return choices[enum_index(t)]; }
  const ProviderModelChoice& choice(AiRoutingTarget t) const { return choices[enum_index(t)]; }

  ResolvedRoute resolve(AiRoutingTarget target) const;
  std::optional<std::string> resolved_bucket_model(ActionBucket bucket) const;
  // The provider serving a bucket, and whether it came by inheritance.
  std::pair<AiProvider, bool> bucket_provider(ActionBucket bucket) const;

  void apply_selector_override_with_precedence(const AiRoutingOverride& override_, uint8_t precedence,
                                               AiRoutingOverridePrecedence& tracker);
  void apply_tier_overrides(const AiRoutingTierOverrides& tier);
  // The older per-target choices a tier still carries.
  void apply_legacy_tier_overrides(const AiRoutingTierOverrides& tier);
  // Derives the current fields from the older per-target choices.
  void migrate_legacy_into_new_fields();

  bool operator==(const AiRoutingDefaults&) const = default;
};

// The fields of `AiRoutingDefaults`, each optional: what a tier or an
// override changes.
struct AiRoutingTierOverrides {
  std::array<std::optional<ProviderModelChoice>, kAllTargets.size()> choices;  // indexed by target
  std::optional<AiProvider> session_default_provider;
  std::optional<AiProvider> fast_provider;
  std::optional<AiProvider> thorough_provider;
  std::optional<bool> fast_inherits_session_default;
  std::optional<bool> thorough_inherits_session_default;
  EnumMap<AiRoutingTarget, AiProvider> action_provider_overrides;
  EnumMap<AiProvider, ProviderModelOverrides> per_provider_models;

  std::optional<ProviderModelChoice>& choice(AiRoutingTarget t) { return choices[enum_index(t)]; }
  const std::optional<ProviderModelChoice>& choice(AiRoutingTarget t) const { return choices[enum_index(t)]; }

  // Nothing set and both maps empty.
  bool is_default() const;

  bool operator==(const AiRoutingTierOverrides&) const = default;
};

struct AiRoutingContext {
  std::optional<std::string_view> app_id;
  std::optional<std::string_view> project_id;
  std::optional<std::string_view> workspace_id;  // read by the tier look-ups only
  std::optional<std::string_view> branch;
};

struct AiRoutingSelector {
  std::optional<std::string> app_id;
  std::optional<std::string> project_id;
  std::optional<std::string> branch_pattern;
  // Compiled from `branch_pattern` when the routing is sanitised; never stored.
  std::shared_ptr<const BranchGlob> branch_matcher;

  void compile_branch_matcher();
  // 1 (no condition) to 6 (project and branch) when every condition holds.
  std::optional<uint8_t> match_precedence(const AiRoutingContext& context) const;

  bool operator==(const AiRoutingSelector& other) const {
    return app_id == other.app_id && project_id == other.project_id && branch_pattern == other.branch_pattern;
  }
};

struct AiRoutingOverride : AiRoutingTierOverrides {
  AiRoutingSelector selector;
  bool operator==(const AiRoutingOverride&) const = default;
};

// Precedence with which each routing field was last set while overrides are
// applied; 0 when not set yet.
struct AiRoutingOverridePrecedence {
  uint8_t session_default_provider = 0;
  uint8_t fast_provider = 0;
  uint8_t thorough_provider = 0;
  uint8_t fast_inherits_session_default = 0;
  uint8_t thorough_inherits_session_default = 0;
  std::array<uint8_t, kAllTargets.size()> action_provider{};
  // [provider][bucket]
  std::array<std::array<uint8_t, 3>, enum_count<AiProvider>> bucket_models{};
  // [provider][target]
  std::array<std::array<uint8_t, kAllTargets.size()>, enum_count<AiProvider>> target_models{};
};

struct AiRoutingSettings {
  uint32_t version = 1;  // a document with `ai_routing` lacking `version` is version 1
  AiRoutingDefaults defaults;
  std::vector<AiRoutingOverride> overrides;

  ResolvedRoute resolve_with_context(AiRoutingTarget target, const AiRoutingContext& context) const;
  // Lays every matching override over `defaults` in list order.
  void apply_overrides(AiRoutingDefaults& defaults, const AiRoutingContext& context) const;

  bool operator==(const AiRoutingSettings&) const = default;
};

// Everything routed to one provider with its default and fast models.
AiRoutingDefaults routing_defaults_for_provider(AiProvider provider);

// The provider occurring most often; `fallback` on a tie at the top.
AiProvider majority_provider(std::span<const AiProvider> providers, AiProvider fallback);

// The eight targets of the older routing form with their choices.
inline constexpr std::array<AiRoutingTarget, 8> kLegacySlots{
    AiRoutingTarget::SessionDefault, AiRoutingTarget::InlineCommit, AiRoutingTarget::CreatePr,
    AiRoutingTarget::CommitPush,     AiRoutingTarget::ResolveConflicts, AiRoutingTarget::Review,
    AiRoutingTarget::FixCi,          AiRoutingTarget::FixComments};
std::vector<std::pair<AiRoutingTarget, const ProviderModelChoice*>> all_legacy_slots(const AiRoutingDefaults& defaults);

// Targets gathered back into a bucket model by the migrations, in this order.
std::span<const AiRoutingTarget> bucket_gather_targets(ActionBucket bucket);
// Turns per-target models that agree across a whole bucket into the bucket's model.
void gather_bucket_models(ProviderModelOverrides& entry);

// Repairs a model the provider cannot run; never changes the provider.
ProviderModelChoice sanitize_provider_model_choice(ProviderModelChoice choice, const DetectedModels& detected);
void sanitize_ai_routing_settings(AiRoutingSettings& settings, const DetectedModels& detected);

}  // namespace qz_settings
