#include "settings/execution.h"

#include <algorithm>

#include "support/text.h"

namespace qz_settings {

AiExecutionSettings AiExecutionSettings::record_default() {
  AiExecutionSettings s;
  s.bypass_permissions = true;
  s.bypass_claude_permissions = true;
  s.bypass_codex_permissions = true;
  s.bypass_opencode_permissions = true;
  s.codex_permission_bypass_mode = CodexPermissionBypassMode::DangerousBypass;
  return s;
}

bool AiExecutionSettings::bypass_for_provider(std::string_view key) const {
  if (equals_ignore_ascii_case(key, "claude")) {
    if (claude_permission_mode) return *claude_permission_mode == ClaudePermissionMode::Bypass;
    return bypass_claude_permissions;
  }
  if (equals_ignore_ascii_case(key, "codex")) return bypass_codex_permissions;
  if (equals_ignore_ascii_case(key, "opencode")) return bypass_opencode_permissions;
  if (equals_ignore_ascii_case(key, "agy") || equals_ignore_ascii_case(key, "antigravity")) {
    return bypass_antigravity_permissions;
  }
  if (equals_ignore_ascii_case(key, "grok")) return bypass_grok_permissions;
  return false;
}

std::vector<AiProvider> available_providers(const ExperimentalSettings& experimental) {
  auto enabled = normalize_provider_list(experimental.enabled_providers);
  if (!enabled.empty()) return enabled;
  std::vector<AiProvider> out(kDefaultProviderSet.begin(), kDefaultProviderSet.end());
  for (AiProvider p : experimental.experimental_providers) {
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

bool ExperimentalSettings::set_provider_enabled(AiProvider provider, bool enabled) {
  auto working = available_providers(*this);
  bool present = std::find(working.begin(), working.end(), provider) != working.end();
  if (enabled == present) return false;
  if (enabled) {
    working.push_back(provider);
  } else {
    std::erase(working, provider);
  }
  enabled_providers = normalize_provider_list(working);
  experimental_providers.clear();
  for (AiProvider p : enabled_providers) {
    if (is_experimental_provider(p)) experimental_providers.push_back(p);
  }
  return true;
}

std::optional<std::string_view> canonical_provider_launch_flags_key(std::string_view key) {
  auto provider = provider_for_preset_key(ascii_lowercase(trim(key)));
  if (!provider) return std::nullopt;
  return preset_key(*provider);
}

void ExperimentalSettings::set_provider_launch_flags(std::string_view key, std::string_view flags) {
  auto canonical = canonical_provider_launch_flags_key(key);
  if (!canonical) return;
  AiProvider provider = *provider_for_preset_key(*canonical);
  if (is_blank(flags)) {
    provider_launch_flags.erase(provider);
  } else {
    provider_launch_flags.set(provider, std::string(flags));
  }
}

std::optional<std::string_view> ExperimentalSettings::raw_launch_flags_for_provider_key(std::string_view key) const {
  auto canonical = canonical_provider_launch_flags_key(key);
  if (!canonical) return std::nullopt;
  const std::string* flags = provider_launch_flags.find(*provider_for_preset_key(*canonical));
  if (!flags) return std::nullopt;
  return std::string_view(*flags);
}

bool command_file_name_matches(std::string_view command, std::string_view name) {
  std::string_view trimmed = trim(command);
  size_t sep = trimmed.find_last_of("/\\");
  std::string_view file = sep == std::string_view::npos ? trimmed : trimmed.substr(sep + 1);
  if (file.empty()) file = trimmed;
  if (equals_ignore_ascii_case(file, name)) return true;
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return false;
  return equals_ignore_ascii_case(file.substr(0, dot), name) && equals_ignore_ascii_case(file.substr(dot + 1), "exe");
}

bool is_antigravity_command(std::string_view command) {
  return command_file_name_matches(command, "agy") || command_file_name_matches(command, "antigravity");
}

}  // namespace qz_settings
