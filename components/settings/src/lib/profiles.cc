// Tool presets, provider profiles and the model caches.
#include <algorithm>
#include <limits>

#include "settings/app_settings.h"
#include "settings/runtime_paths.h"
#include "support/text.h"

namespace qz_settings {
namespace {

uint32_t tool_picker_priority(std::string_view key) {
  static constexpr std::string_view kOrder[] = {"codex", "claude", "opencode", "copilot", "pi",     "omp",  "grok",
                                                "factory", "cursor", "antigravity", "hermes", "gemini", "kiro"};
  for (uint32_t i = 0; i < std::size(kOrder); ++i) {
    if (kOrder[i] == key) return i;
  }
  return std::numeric_limits<uint32_t>::max();
}

const ProviderProfileSettings* profiles_of(const AppSettings& s, std::string_view preset_key) {
  auto it = s.provider_profiles.find(std::string(preset_key));
  return it == s.provider_profiles.end() ? nullptr : &it->second;
}

// The first profile whose trimmed name equals the trimmed name; none for a blank name.
const ProviderProfile* matching_profile(const AppSettings& s, std::string_view preset_key, std::string_view name) {
  std::string_view wanted = trim(name);
  if (wanted.empty()) return nullptr;
  const ProviderProfileSettings* settings = profiles_of(s, preset_key);
  if (!settings) return nullptr;
  for (const auto& profile : settings->profiles) {
    if (trim(profile.name) == wanted) return &profile;
  }
  return nullptr;
}

std::optional<std::string> non_blank_trimmed(std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// What one level's override settles, if anything.
std::optional<ProviderProfileSelection> settle(const AppSettings& s, std::string_view preset_key,
                                               const ProviderProfileOverrides& overrides) {
  auto it = overrides.find(std::string(preset_key));
  if (it == overrides.end()) return std::nullopt;
  const ProviderProfileSelection& selection = it->second;
  if (selection.mode == ProviderProfileSelection::Mode::CliDefault) return ProviderProfileSelection::cli_default();
  if (selection.mode == ProviderProfileSelection::Mode::Profile && matching_profile(s, preset_key, selection.profile)) {
    return ProviderProfileSelection::named(std::string(trim(selection.profile)));
  }
  return std::nullopt;
}

}  // namespace

const ToolPreset* AppSettings::preset(std::string_view key) const {
  auto it = tools.find(std::string(key));
  return it == tools.end() ? nullptr : &it->second;
}

const ToolPreset* AppSettings::default_ai_preset() const {
  if (default_tool == kTerminalPresetKey) return nullptr;
  return preset(default_tool);
}

std::vector<std::pair<std::string, ToolPreset>> AppSettings::available_tools() const {
  auto available = available_providers(experimental);
  std::vector<std::pair<std::string, ToolPreset>> out;
  for (const auto& [key, tool] : tools) {
    auto provider = provider_for_preset_key(key);
    if (!provider || std::find(available.begin(), available.end(), *provider) != available.end()) {
      out.emplace_back(key, tool);
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    auto pa = tool_picker_priority(a.first), pb = tool_picker_priority(b.first);
    if (pa != pb) return pa < pb;
    if (a.second.name != b.second.name) return a.second.name < b.second.name;
    return a.first < b.first;
  });
  return out;
}

std::vector<std::string> AppSettings::provider_profile_names(std::string_view preset_key) const {
  std::vector<std::string> out;
  if (const auto* settings = profiles_of(*this, preset_key)) {
    for (const auto& profile : settings->profiles) {
      if (auto name = non_blank_trimmed(profile.name)) out.push_back(std::move(*name));
    }
  }
  return out;
}

bool AppSettings::provider_profile_exists(std::string_view preset_key, std::string_view name) const {
  return matching_profile(*this, preset_key, name) != nullptr;
}

std::vector<std::pair<std::string, std::optional<std::string>>> AppSettings::provider_profile_summaries(
    std::string_view preset_key) const {
  std::vector<std::pair<std::string, std::optional<std::string>>> out;
  if (const auto* settings = profiles_of(*this, preset_key)) {
    for (const auto& profile : settings->profiles) {
      if (auto name = non_blank_trimmed(profile.name)) out.emplace_back(std::move(*name), profile.color);
    }
  }
  return out;
}

std::optional<std::string> AppSettings::provider_profile_color(std::string_view preset_key,
                                                               std::string_view name) const {
  const ProviderProfile* profile = matching_profile(*this, preset_key, name);
  return profile ? profile->color : std::nullopt;
}

std::optional<std::filesystem::path> AppSettings::provider_profile_config_dir(std::string_view preset_key,
                                                                              std::string_view name) const {
  const ProviderProfile* profile = matching_profile(*this, preset_key, name);
  if (!profile) return std::nullopt;
  return expand_user_path(profile->config_dir);
}

std::optional<std::string> AppSettings::provider_profile_launch_flags(std::string_view preset_key,
                                                                      std::string_view name) const {
  const ProviderProfile* profile = matching_profile(*this, preset_key, name);
  return profile ? non_blank_trimmed(profile->launch_flags) : std::nullopt;
}

std::optional<std::string> AppSettings::provider_default_profile_color(std::string_view preset_key) const {
  const auto* settings = profiles_of(*this, preset_key);
  if (!settings) return std::nullopt;
  return settings->default_profile_color.value_or("neutral");
}

std::optional<std::string> AppSettings::provider_default_profile_launch_flags(std::string_view preset_key) const {
  const auto* settings = profiles_of(*this, preset_key);
  return settings ? non_blank_trimmed(settings->default_profile_launch_flags) : std::nullopt;
}

ProviderProfileSelection AppSettings::resolved_provider_profile_selection(
    std::string_view preset_key, std::optional<std::string_view> project_id,
    std::optional<std::string_view> workspace_id) const {
  if (project_id) {
    if (const Project* p = project(*project_id)) {
      if (auto settled = settle(*this, preset_key, p->settings.provider_profile_overrides)) return *settled;
    }
  }
  if (workspace_id) {
    if (const Workspace* w = workspace(*workspace_id)) {
      if (auto settled = settle(*this, preset_key, w->provider_profile_overrides)) return *settled;
    }
  }
  if (const auto* settings = profiles_of(*this, preset_key)) {
    if (settings->default_profile && matching_profile(*this, preset_key, *settings->default_profile)) {
      return ProviderProfileSelection::named(std::string(trim(*settings->default_profile)));
    }
  }
  return ProviderProfileSelection::cli_default();
}

std::optional<std::string> AppSettings::resolved_provider_profile_name(
    std::string_view preset_key, std::optional<std::string_view> project_id,
    std::optional<std::string_view> workspace_id) const {
  auto selection = resolved_provider_profile_selection(preset_key, project_id, workspace_id);
  if (selection.mode != ProviderProfileSelection::Mode::Profile || is_blank(selection.profile)) return std::nullopt;
  return selection.profile;
}

std::optional<std::filesystem::path> AppSettings::provider_profile_config_dir_for_selection(
    std::string_view preset_key, const ProviderProfileSelection& selection, std::optional<std::string_view> project_id,
    std::optional<std::string_view> workspace_id) const {
  if (selection.mode == ProviderProfileSelection::Mode::CliDefault) return std::nullopt;
  if (selection.mode == ProviderProfileSelection::Mode::Profile && matching_profile(*this, preset_key, selection.profile)) {
    return provider_profile_config_dir(preset_key, selection.profile);
  }
  auto resolved = resolved_provider_profile_selection(preset_key, project_id, workspace_id);
  if (resolved.mode != ProviderProfileSelection::Mode::Profile) return std::nullopt;
  return provider_profile_config_dir(preset_key, resolved.profile);
}

std::optional<std::string> AppSettings::provider_profile_launch_flags_for_selection(
    std::string_view preset_key, const ProviderProfileSelection& selection, std::optional<std::string_view> project_id,
    std::optional<std::string_view> workspace_id) const {
  if (selection.mode == ProviderProfileSelection::Mode::CliDefault) {
    return provider_default_profile_launch_flags(preset_key);
  }
  if (selection.mode == ProviderProfileSelection::Mode::Profile && matching_profile(*this, preset_key, selection.profile)) {
    return provider_profile_launch_flags(preset_key, selection.profile);
  }
  auto resolved = resolved_provider_profile_selection(preset_key, project_id, workspace_id);
  if (resolved.mode != ProviderProfileSelection::Mode::Profile) return provider_default_profile_launch_flags(preset_key);
  return provider_profile_launch_flags(preset_key, resolved.profile);
}

CustomModelsCache AppSettings::custom_models_cache() const {
  CustomModelsCache cache;
  for (const auto& [key, models] : custom_models) {
    auto provider = provider_for_preset_key(key);
    if (!provider) continue;
    std::vector<CustomModel> kept;
    for (const auto& model : models) {
      std::string id(trim(model.id));
      if (id.empty()) continue;
      if (std::any_of(kept.begin(), kept.end(), [&](const CustomModel& m) { return m.id == id; })) continue;
      kept.push_back({std::move(id), std::string(trim(model.label))});
    }
    if (!kept.empty()) cache.set(*provider, std::move(kept));
  }
  return cache;
}

ModelVisibilityCache AppSettings::model_visibility_cache() const {
  ModelVisibilityCache cache;
  for (const auto& [key, visibility] : model_visibility) {
    auto provider = provider_for_preset_key(key);
    if (!provider) continue;
    ModelVisibility kept{visibility.selected_only, {}};
    for (const auto& id : visibility.visible_ids) {
      std::string t(trim(id));
      if (t.empty() || std::find(kept.visible_ids.begin(), kept.visible_ids.end(), t) != kept.visible_ids.end()) continue;
      kept.visible_ids.push_back(std::move(t));
    }
    if (kept.selected_only || !kept.visible_ids.empty()) cache.set(*provider, std::move(kept));
  }
  return cache;
}

}  // namespace qz_settings
