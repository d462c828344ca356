// Answers through the AI tiers: project, then workspace, then global, then
// an app-level or built-in default.
#include <algorithm>

#include "settings/app_settings.h"
#include "support/text.h"

namespace qz_settings {
namespace {

struct Tiers {
  const AiTierSettings* project = nullptr;
  const AiTierSettings* workspace = nullptr;
  const AiTierSettings* global = nullptr;

  // Most specific first.
  std::array<const AiTierSettings*, 3> in_order() const { return {project, workspace, global}; }
};

Tiers tiers_of(const AppSettings& s, std::string_view project_id, std::string_view workspace_id) {
  Tiers t;
  if (const Project* p = s.project(project_id)) t.project = &p->settings.ai_tier;
  if (const Workspace* w = s.workspace(workspace_id)) t.workspace = &w->ai_tier;
  t.global = &s.ai_tier;
  return t;
}

// The first value `get` finds, most specific tier first.
template <class Get>
auto first_set(const Tiers& tiers, Get get) -> std::remove_cvref_t<decltype(get(*tiers.global))> {
  for (const AiTierSettings* tier : tiers.in_order()) {
    if (!tier) continue;
    if (auto value = get(*tier)) return value;
  }
  return std::nullopt;
}

constexpr std::array<AiProvider, 8> kNamingProviders{
    AiProvider::ClaudeCode, AiProvider::OpenaiCodex, AiProvider::GithubCopilot, AiProvider::GrokBuild,
    AiProvider::Pi,         AiProvider::OhMyPi,      AiProvider::Cursor,        AiProvider::OpenCode};

}  // namespace

PromptTemplate AppSettings::resolve_prompt(AiRoutingTarget target, std::string_view project_id,
                                           std::string_view workspace_id) const {
  auto found = first_set(tiers_of(*this, project_id, workspace_id),
                         [&](const AiTierSettings& t) { return t.prompt_overrides.of(target); });
  return found ? *found : default_prompt_template(target);
}

AiExecutionSettings AppSettings::resolve_ai_execution(std::string_view project_id,
                                                      std::string_view workspace_id) const {
  AiExecutionSettings out = ai_execution;
  Tiers tiers = tiers_of(*this, project_id, workspace_id);
  // The global tier's execution overrides take no part.
  for (const AiTierSettings* tier : {tiers.workspace, tiers.project}) {
    if (!tier) continue;
    const auto& o = tier->execution_overrides;
    if (o.bypass_permissions) out.bypass_permissions = *o.bypass_permissions;
    if (o.codex_permission_bypass_mode) out.codex_permission_bypass_mode = *o.codex_permission_bypass_mode;
  }
  return out;
}

std::vector<CustomCommandTemplate> AppSettings::resolve_custom_commands(std::string_view project_id,
                                                                        std::string_view workspace_id) const {
  Tiers tiers = tiers_of(*this, project_id, workspace_id);
  std::vector<CustomCommandTemplate> out;
  for (const AiTierSettings* tier : {tiers.global, tiers.workspace, tiers.project}) {
    if (tier) out.insert(out.end(), tier->custom_commands.begin(), tier->custom_commands.end());
  }
  return out;
}

std::vector<std::pair<std::string, std::vector<CustomCommandTemplate>>> AppSettings::resolve_custom_commands_by_scope(
    std::string_view project_id, std::string_view workspace_id) const {
  Tiers tiers = tiers_of(*this, project_id, workspace_id);
  std::vector<std::pair<std::string, std::vector<CustomCommandTemplate>>> out;
  const std::pair<const char*, const AiTierSettings*> scopes[] = {
      {"Global", tiers.global}, {"Workspace", tiers.workspace}, {"Project", tiers.project}};
  for (auto [label, tier] : scopes) {
    if (tier && !tier->custom_commands.empty()) out.emplace_back(label, tier->custom_commands);
  }
  return out;
}

bool AppSettings::resolve_provider_enabled(AiProvider provider, std::string_view project_id,
                                           std::string_view workspace_id) const {
  auto found = first_set(tiers_of(*this, project_id, workspace_id),
                         [&](const AiTierSettings& t) { return t.provider_overrides.of(provider); });
  if (found) return *found;
  auto available = available_providers(experimental);
  return std::find(available.begin(), available.end(), provider) != available.end();
}

std::string AppSettings::resolve_branch_naming_rule(std::string_view project_id, std::string_view workspace_id) const {
  auto found = first_set(tiers_of(*this, project_id, workspace_id), [](const AiTierSettings& t) {
    std::optional<std::string> rule;
    if (t.branch_naming_rule && !is_blank(*t.branch_naming_rule)) rule = std::string(trim(*t.branch_naming_rule));
    return rule;
  });
  return found ? *found : std::string(kDefaultBranchNamingRule);
}

DefaultAddAction AppSettings::resolve_default_add_action(std::string_view project_id,
                                                         std::string_view workspace_id) const {
  auto found = first_set(tiers_of(*this, project_id, workspace_id),
                         [](const AiTierSettings& t) { return t.default_add_action; });
  return found ? *found : default_add_action;
}

std::optional<ProviderModelChoice> AppSettings::resolve_naming_model_override(std::string_view project_id,
                                                                              std::string_view workspace_id) const {
  return first_set(tiers_of(*this, project_id, workspace_id), [](const AiTierSettings& t) { return t.naming_model; });
}

std::optional<ActionPromptDispatchMode> AppSettings::resolve_action_prompt_dispatch_mode(
    AiRoutingTarget target, bool command_click, std::string_view project_id, std::string_view workspace_id) const {
  auto slot = dispatch_slot(target);
  if (!slot) return std::nullopt;
  auto found = first_set(tiers_of(*this, project_id, workspace_id), [&](const AiTierSettings& t) {
    return t.dispatch_overrides.modes[*slot][command_click];
  });
  return found ? *found : action_prompt_dispatch.mode(*slot, command_click);
}

ActionPromptDispatchSettings AppSettings::resolve_action_prompt_dispatch_settings(
    std::string_view project_id, std::string_view workspace_id) const {
  ActionPromptDispatchSettings out;
  for (size_t slot = 0; slot < kDispatchTargets.size(); ++slot) {
    for (bool command_click : {false, true}) {
      out.mode(slot, command_click) =
          *resolve_action_prompt_dispatch_mode(kDispatchTargets[slot], command_click, project_id, workspace_id);
    }
  }
  return out;
}

AiRoutingDefaults AppSettings::effective_routing_defaults_with_tier(const AiRoutingContext& context) const {
  AiRoutingDefaults out = ai_routing.defaults;
  auto lay = [&](const AiTierSettings& tier) {
    out.apply_legacy_tier_overrides(tier.routing_overrides);
    out.apply_tier_overrides(tier.routing_overrides);
  };
  lay(ai_tier);
  if (context.workspace_id && !context.workspace_id->empty()) {
    if (const Workspace* w = workspace(*context.workspace_id)) lay(w->ai_tier);
  }
  if (context.project_id && !context.project_id->empty()) {
    if (const Project* p = project(*context.project_id)) lay(p->settings.ai_tier);
  }
  ai_routing.apply_overrides(out, context);
  return out;
}

std::vector<std::string> AppSettings::resolve_available_provider_preset_keys(std::string_view project_id,
                                                                             std::string_view workspace_id) const {
  std::vector<std::string> out;
  for (AiProvider p : kCanonicalProviderOrder) {
    if (resolve_provider_enabled(p, project_id, workspace_id)) out.emplace_back(preset_key(p));
  }
  return out;
}

std::vector<ProviderModelChoice> resolve_naming_model_choices(const AppSettings& settings,
                                                              const AiRoutingContext& context, size_t count) {
  std::vector<ProviderModelChoice> out;
  if (count == 0) return out;
  std::string_view project_id = context.project_id.value_or("");
  std::string_view workspace_id = context.workspace_id.value_or("");
  auto usable = [&](AiProvider p) {
    return std::find(kNamingProviders.begin(), kNamingProviders.end(), p) != kNamingProviders.end() &&
           settings.resolve_provider_enabled(p, project_id, workspace_id);
  };
  if (auto naming = settings.resolve_naming_model_override(project_id, workspace_id); naming && usable(naming->provider)) {
    out.push_back(sanitize_provider_model_choice(*naming, DetectedModels{}));
    if (count == 1) return out;
  }
  AiRoutingDefaults routing = settings.effective_routing_defaults_with_tier(context);
  auto [first, inherited] = routing.bucket_provider(ActionBucket::Fast);
  std::vector<AiProvider> candidates{first};
  for (AiProvider p : {AiProvider::OpenaiCodex, AiProvider::Cursor, AiProvider::Pi, AiProvider::OhMyPi,
                       AiProvider::OpenCode, AiProvider::ClaudeCode, AiProvider::GrokBuild, AiProvider::GithubCopilot}) {
    if (p != first) candidates.push_back(p);
  }
  for (AiProvider candidate : candidates) {
    if (out.size() >= count) break;
    if (!usable(candidate)) continue;
    if (std::any_of(out.begin(), out.end(), [&](const ProviderModelChoice& c) { return c.provider == candidate; })) {
      continue;
    }
    std::optional<std::string> model;
    if (const auto* entry = routing.per_provider_models.find(candidate)) {
      bool session = candidate == routing.session_default_provider && routing.fast_inherits_session_default;
      model = session ? entry->session_default : entry->fast;
    }
    if (!model || model->empty()) {
      auto fast = builtin_fast_model(candidate);
      bool has_naming_fast = candidate == AiProvider::ClaudeCode || candidate == AiProvider::OpenaiCodex ||
                             candidate == AiProvider::GrokBuild;
      model = has_naming_fast && fast ? std::string(*fast) : std::string();
    }
    out.push_back({candidate, *model});
  }
  return out;
}

}  // namespace qz_settings
