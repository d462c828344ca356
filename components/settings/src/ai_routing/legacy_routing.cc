#include <algorithm>
#include <array>

#include "settings/ai_routing.h"

namespace qz_settings {
namespace {

constexpr std::array<AiRoutingTarget, 1> kSessionGather{AiRoutingTarget::SessionDefault};
constexpr std::array<AiRoutingTarget, 3> kFastGather{AiRoutingTarget::InlineCommit, AiRoutingTarget::CreatePr,
                                                     AiRoutingTarget::CommitPush};
constexpr std::array<AiRoutingTarget, 4> kThoroughGather{AiRoutingTarget::FixCi, AiRoutingTarget::FixComments,
                                                         AiRoutingTarget::ResolveConflicts, AiRoutingTarget::Review};

bool in_model_list(std::span<const std::string_view> list, std::string_view model) {
  return std::find(list.begin(), list.end(), model) != list.end();
}

}  // namespace

std::span<const AiRoutingTarget> bucket_gather_targets(ActionBucket bucket) {
  switch (bucket) {
    case ActionBucket::SessionDefault: return kSessionGather;
    case ActionBucket::Fast: return kFastGather;
    case ActionBucket::Thorough: return kThoroughGather;
  }
  return {};
}

void gather_bucket_models(ProviderModelOverrides& entry) {
  for (ActionBucket bucket : {ActionBucket::SessionDefault, ActionBucket::Fast, ActionBucket::Thorough}) {
    auto targets = bucket_gather_targets(bucket);
    const std::string* first = entry.action_overrides.find(targets.front());
    bool uniform = first != nullptr;
    for (AiRoutingTarget t : targets) {
      const std::string* model = entry.action_overrides.find(t);
      uniform = uniform && model && *model == *first;
    }
    if (!uniform) continue;
    entry.bucket_model(bucket) = *first;
    for (AiRoutingTarget t : targets) entry.action_overrides.erase(t);
  }
}

AiProvider majority_provider(std::span<const AiProvider> providers, AiProvider fallback) {
  std::array<size_t, enum_count<AiProvider>> counts{};
  for (AiProvider p : providers) ++counts[enum_index(p)];
  size_t best = 0, winners = 0;
  AiProvider winner = fallback;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] > best) {
      best = counts[i];
      winners = 1;
      winner = static_cast<AiProvider>(i);
    } else if (counts[i] == best && best > 0) {
      ++winners;
    }
  }
  return winners == 1 ? winner : fallback;
}

std::vector<std::pair<AiRoutingTarget, const ProviderModelChoice*>> all_legacy_slots(
    const AiRoutingDefaults& defaults) {
  std::vector<std::pair<AiRoutingTarget, const ProviderModelChoice*>> slots;
  for (AiRoutingTarget t : kLegacySlots) slots.emplace_back(t, &defaults.choice(t));
  return slots;
}

void AiRoutingDefaults::migrate_legacy_into_new_fields() {
  session_default_provider = choice(AiRoutingTarget::SessionDefault).provider;
  std::array<AiProvider, 3> fast{choice(AiRoutingTarget::InlineCommit).provider,
                                 choice(AiRoutingTarget::CreatePr).provider,
                                 choice(AiRoutingTarget::CommitPush).provider};
  fast_provider = majority_provider(fast, fast[0]);
  std::array<AiProvider, 4> thorough{choice(AiRoutingTarget::FixCi).provider,
                                     choice(AiRoutingTarget::FixComments).provider,
                                     choice(AiRoutingTarget::ResolveConflicts).provider,
                                     choice(AiRoutingTarget::Review).provider};
  thorough_provider = majority_provider(thorough, thorough[0]);
  fast_inherits_session_default = false;
  thorough_inherits_session_default = false;

  EnumMap<AiRoutingTarget, AiProvider> actions;
  for (AiRoutingTarget t : kLegacySlots) {
    if (t == AiRoutingTarget::SessionDefault) continue;
    AiProvider bucket = bucket_of(t) == ActionBucket::Fast ? fast_provider : thorough_provider;
    if (choice(t).provider != bucket) actions.set(t, choice(t).provider);
  }
  action_provider_overrides = actions;

  EnumMap<AiProvider, ProviderModelOverrides> models;
  for (auto [target, c] : all_legacy_slots(*this)) {
    if (!c->model_id.empty()) models[c->provider].action_overrides.set(target, c->model_id);
  }
  models.for_each([](AiProvider, ProviderModelOverrides& entry) { gather_bucket_models(entry); });
  per_provider_models = models;
}

void AiRoutingDefaults::apply_legacy_tier_overrides(const AiRoutingTierOverrides& tier) {
  for (AiRoutingTarget t : kAllTargets) {
    const auto& c = tier.choice(t);
    if (!c) continue;
    if (t == AiRoutingTarget::SessionDefault) {
      session_default_provider = c->provider;
      per_provider_models[c->provider].session_default = c->model_id;
    } else {
      action_provider_overrides.set(t, c->provider);
      per_provider_models[c->provider].action_overrides.set(t, c->model_id);
    }
  }
}

ProviderModelChoice sanitize_provider_model_choice(ProviderModelChoice choice, const DetectedModels& detected) {
  const AiProvider p = choice.provider;
  std::string& m = choice.model_id;
  auto builtin = builtin_models(p);
  if (m.empty()) {
    if (!builtin.empty()) m = builtin.front();
    return choice;
  }
  if (p == AiProvider::OpenaiCodex && m == kRetiredCodexModel) {
    m = "gpt-5.5";
    return choice;
  }
  if (in_model_list(builtin, m)) return choice;
  if (p == AiProvider::OpenaiCodex && (m == "gpt-5-codex" || m == "gpt-5")) return choice;
  auto ids = normalized_detected_model_ids(p, detected);
  if (std::find(ids.begin(), ids.end(), m) != ids.end()) return choice;
  if (detected.contains(p)) {
    m = builtin.empty() ? std::string() : std::string(builtin.front());
    return choice;
  }
  switch (p) {
    case AiProvider::ClaudeCode: m = kFallbackDefaultModel; break;
    case AiProvider::Kiro: m = "auto"; break;
    case AiProvider::GeminiCli: m = "gemini-2.5-pro"; break;
    case AiProvider::AntigravityCli:
    case AiProvider::Hermes: m.clear(); break;
    default: break;
  }
  return choice;
}

void sanitize_ai_routing_settings(AiRoutingSettings& settings, const DetectedModels& detected) {
  for (auto& c : settings.defaults.choices) c = sanitize_provider_model_choice(std::move(c), detected);
  for (auto& o : settings.overrides) {
    o.selector.compile_branch_matcher();
    for (auto& c : o.choices) {
      if (c) c = sanitize_provider_model_choice(std::move(*c), detected);
    }
  }
}

}  // namespace qz_settings
