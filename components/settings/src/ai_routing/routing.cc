#include <fmt/format.h>

#include <cstdio>

#include "settings/ai_routing.h"

namespace qz_settings {
namespace {

void report_invalid_pattern(std::string_view pattern, const util::Error& error) {
  std::fputs(fmt::format("[ai_routing] invalid branch_pattern '{}': {}\n", pattern, error.to_string()).c_str(), stderr);
}

// Writes `value` when `precedence` is at least the field's, recording it.
template <class T, class V>
bool apply_at(uint8_t precedence, uint8_t& slot, T& field, const V& value) {
  if (precedence < slot) return false;
  field = value;
  slot = precedence;
  return true;
}

}  // namespace

std::optional<std::string>& ProviderModelOverrides::bucket_model(ActionBucket bucket) {
  switch (bucket) {
    case ActionBucket::SessionDefault: return session_default;
    case ActionBucket::Fast: return fast;
    case ActionBucket::Thorough: return thorough;
  }
  return session_default;
}

const std::optional<std::string>& ProviderModelOverrides::bucket_model(ActionBucket bucket) const {
  return const_cast<ProviderModelOverrides*>(this)->bucket_model(bucket);
}

TargetChoices default_target_choices() {
  TargetChoices choices;
  for (auto& c : choices) c = {AiProvider::ClaudeCode, std::string(kFallbackDefaultModel)};
  choices[enum_index(AiRoutingTarget::InlineCommit)] = {AiProvider::OpenaiCodex, "gpt-5.4-mini"};
  return choices;
}

std::pair<AiProvider, bool> AiRoutingDefaults::bucket_provider(ActionBucket bucket) const {
  switch (bucket) {
    case ActionBucket::SessionDefault:
      return {session_default_provider, false};
    case ActionBucket::Fast:
      return fast_inherits_session_default ? std::pair{session_default_provider, true} : std::pair{fast_provider, false};
    case ActionBucket::Thorough:
      return thorough_inherits_session_default ? std::pair{session_default_provider, true}
                                               : std::pair{thorough_provider, false};
  }
  return {session_default_provider, false};
}

ResolvedRoute AiRoutingDefaults::resolve(AiRoutingTarget target) const {
  ActionBucket model_bucket = bucket_of(target);
  AiProvider provider;
  if (const AiProvider* forced = action_provider_overrides.find(target)) {
    provider = *forced;
  } else {
    auto [bucket_prov, inherited] = bucket_provider(model_bucket);
    provider = bucket_prov;
    if (inherited) model_bucket = ActionBucket::SessionDefault;
  }
  const ProviderModelOverrides* entry = per_provider_models.find(provider);
  if (!entry) return {provider, std::nullopt};
  if (const std::string* model = entry->action_overrides.find(target)) return {provider, *model};
  return {provider, entry->bucket_model(model_bucket)};
}

std::optional<std::string> AiRoutingDefaults::resolved_bucket_model(ActionBucket bucket) const {
  auto [provider, inherited] = bucket_provider(bucket);
  const ProviderModelOverrides* entry = per_provider_models.find(provider);
  if (!entry) return std::nullopt;
  return entry->bucket_model(inherited ? ActionBucket::SessionDefault : bucket);
}

void AiRoutingDefaults::apply_selector_override_with_precedence(const AiRoutingOverride& o, uint8_t p,
                                                                AiRoutingOverridePrecedence& tracker) {
  if (o.session_default_provider) {
    apply_at(p, tracker.session_default_provider, session_default_provider, *o.session_default_provider);
  }
  if (o.fast_provider && apply_at(p, tracker.fast_provider, fast_provider, *o.fast_provider)) {
    apply_at(p, tracker.fast_inherits_session_default, fast_inherits_session_default, false);
  }
  if (o.thorough_provider && apply_at(p, tracker.thorough_provider, thorough_provider, *o.thorough_provider)) {
    apply_at(p, tracker.thorough_inherits_session_default, thorough_inherits_session_default, false);
  }
  if (o.fast_inherits_session_default) {
    apply_at(p, tracker.fast_inherits_session_default, fast_inherits_session_default, *o.fast_inherits_session_default);
  }
  if (o.thorough_inherits_session_default) {
    apply_at(p, tracker.thorough_inherits_session_default, thorough_inherits_session_default,
             *o.thorough_inherits_session_default);
  }
  o.action_provider_overrides.for_each([&](AiRoutingTarget target, AiProvider provider) {
    uint8_t& slot = tracker.action_provider[enum_index(target)];
    if (p >= slot) {
      action_provider_overrides.set(target, provider);
      slot = p;
    }
  });
  o.per_provider_models.for_each([&](AiProvider provider, const ProviderModelOverrides& models) {
    ProviderModelOverrides& entry = per_provider_models[provider];
    auto& bucket_slots = tracker.bucket_models[enum_index(provider)];
    for (ActionBucket bucket : {ActionBucket::SessionDefault, ActionBucket::Fast, ActionBucket::Thorough}) {
      if (const auto& model = models.bucket_model(bucket)) {
        apply_at(p, bucket_slots[static_cast<size_t>(bucket)], entry.bucket_model(bucket), model);
      }
    }
    models.action_overrides.for_each([&](AiRoutingTarget target, const std::string& model) {
      uint8_t& slot = tracker.target_models[enum_index(provider)][enum_index(target)];
      if (p >= slot) {
        entry.action_overrides.set(target, model);
        slot = p;
      }
    });
  });
}

void AiRoutingDefaults::apply_tier_overrides(const AiRoutingTierOverrides& tier) {
  if (tier.session_default_provider) session_default_provider = *tier.session_default_provider;
  if (tier.fast_provider) {
    fast_provider = *tier.fast_provider;
    fast_inherits_session_default = false;
  }
  if (tier.thorough_provider) {
    thorough_provider = *tier.thorough_provider;
    thorough_inherits_session_default = false;
  }
  if (tier.fast_inherits_session_default) fast_inherits_session_default = *tier.fast_inherits_session_default;
  if (tier.thorough_inherits_session_default) {
    thorough_inherits_session_default = *tier.thorough_inherits_session_default;
  }
  tier.action_provider_overrides.for_each(
      [&](AiRoutingTarget target, AiProvider provider) { action_provider_overrides.set(target, provider); });
  tier.per_provider_models.for_each([&](AiProvider provider, const ProviderModelOverrides& models) {
    ProviderModelOverrides& entry = per_provider_models[provider];
    for (ActionBucket bucket : {ActionBucket::SessionDefault, ActionBucket::Fast, ActionBucket::Thorough}) {
      if (const auto& model = models.bucket_model(bucket)) entry.bucket_model(bucket) = model;
    }
    models.action_overrides.for_each(
        [&](AiRoutingTarget target, const std::string& model) { entry.action_overrides.set(target, model); });
  });
}

bool AiRoutingTierOverrides::is_default() const {
  for (const auto& c : choices) {
    if (c) return false;
  }
  return !session_default_provider && !fast_provider && !thorough_provider && !fast_inherits_session_default &&
         !thorough_inherits_session_default && action_provider_overrides.empty() && per_provider_models.empty();
}

void AiRoutingSelector::compile_branch_matcher() {
  if (!branch_pattern) {
    branch_matcher.reset();
    return;
  }
  auto glob = BranchGlob::compile(*branch_pattern);
  if (!glob) {
    report_invalid_pattern(*branch_pattern, glob.error());
    branch_matcher.reset();
    return;
  }
  branch_matcher = std::make_shared<const BranchGlob>(std::move(*glob));
}

std::optional<uint8_t> AiRoutingSelector::match_precedence(const AiRoutingContext& context) const {
  if (app_id && (!context.app_id || *context.app_id != *app_id)) return std::nullopt;
  if (project_id && (!context.project_id || *context.project_id != *project_id)) return std::nullopt;
  if (branch_pattern) {
    if (!context.branch) return std::nullopt;
    if (branch_matcher) {
      if (!branch_matcher->matches(*context.branch)) return std::nullopt;
    } else {
      auto glob = BranchGlob::compile(*branch_pattern);
      if (!glob) {
        report_invalid_pattern(*branch_pattern, glob.error());
        return std::nullopt;
      }
      if (!glob->matches(*context.branch)) return std::nullopt;
    }
  }
  if (project_id) return branch_pattern ? 6 : 5;
  if (app_id) return branch_pattern ? 4 : 3;
  return branch_pattern ? 2 : 1;
}

void AiRoutingSettings::apply_overrides(AiRoutingDefaults& target, const AiRoutingContext& context) const {
  AiRoutingOverridePrecedence tracker;
  for (const auto& o : overrides) {
    if (auto precedence = o.selector.match_precedence(context)) {
      target.apply_selector_override_with_precedence(o, *precedence, tracker);
    }
  }
}

ResolvedRoute AiRoutingSettings::resolve_with_context(AiRoutingTarget target, const AiRoutingContext& context) const {
  AiRoutingDefaults copy = defaults;
  apply_overrides(copy, context);
  return copy.resolve(target);
}

AiRoutingDefaults routing_defaults_for_provider(AiProvider provider) {
  AiRoutingDefaults d;
  auto builtin = builtin_models(provider);
  std::string model = builtin.empty() ? std::string() : std::string(builtin.front());
  for (auto& choice : d.choices) choice = {provider, model};
  ProviderModelChoice fast = fast_model_or_default_for_provider(provider);
  d.choice(AiRoutingTarget::InlineCommit).model_id = fast.provider == provider ? fast.model_id : model;
  d.session_default_provider = provider;
  d.fast_provider = provider;
  d.thorough_provider = provider;
  return d;
}

}  // namespace qz_settings
