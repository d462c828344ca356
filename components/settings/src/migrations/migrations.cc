#include "settings/migrations.h"

#include <algorithm>

namespace qz_settings {
namespace {

ToolPreset builtin(std::string name, std::string command, std::vector<std::string> args = {}) {
  return ToolPreset{std::move(name), std::move(command), std::move(args), {}};
}

void insert_missing(ToolPresets& tools, const std::string& key, ToolPreset preset) {
  tools.try_emplace(key, std::move(preset));
}

// Missing presets come back; a present one keeps everything but a retired command.
void ensure_with_command_repair(ToolPresets& tools, const std::string& key, std::string_view old_command,
                                ToolPreset preset) {
  auto it = tools.find(key);
  if (it == tools.end()) {
    tools.emplace(key, std::move(preset));
  } else if (it->second.command == old_command) {
    it->second.command = preset.command;
  }
}

}  // namespace

void migrate_tools(AppSettings& s) {
  if (s.tools.erase("aider") > 0 && s.default_tool == "aider") s.default_tool = "claude";
  insert_missing(s.tools, "opencode", builtin("OpenCode", "opencode"));
  insert_missing(s.tools, "copilot", builtin("Copilot", "copilot"));
  insert_missing(s.tools, "grok", builtin("Grok", "grok"));
  insert_missing(s.tools, "pi", builtin("Pi", "pi"));
  insert_missing(s.tools, "omp", builtin("Oh My Pi", "omp"));
  insert_missing(s.tools, "factory", builtin("Factory Droid", "droid"));
  insert_missing(s.tools, "antigravity", builtin("Antigravity", "agy"));
  insert_missing(s.tools, "hermes", builtin("Hermes", "hermes", {"--tui"}));
  ensure_with_command_repair(s.tools, "cursor", "agent", builtin("Cursor", "cursor-agent"));
  insert_missing(s.tools, "gemini", builtin("Gemini Legacy", "gemini"));
  insert_missing(s.tools, "terminal", builtin("Terminal", ""));
  ensure_with_command_repair(s.tools, "kiro", "kiro", builtin("Kiro", "kiro-cli", {"chat"}));
}

void fold_legacy_permission_bypass(AppSettings& s) {
  AiExecutionSettings& e = s.ai_execution;
  bool legacy = s.bypass_permissions || e.bypass_permissions;
  if (!e.bypass_claude_permissions && legacy) e.bypass_claude_permissions = true;
  if (!e.bypass_codex_permissions && e.codex_permission_bypass_mode != CodexPermissionBypassMode::DangerousBypass) {
    if (legacy) e.bypass_codex_permissions = true;
    if (s.codex_dangerous_bypass) {
      e.bypass_codex_permissions = true;
      e.codex_permission_bypass_mode = CodexPermissionBypassMode::DangerousBypass;
    }
  }
  s.bypass_permissions = false;
  s.codex_dangerous_bypass = false;
  e.bypass_permissions = false;
}

void convert_legacy_override(AiRoutingOverride& o) {
  struct Collected {
    AiRoutingTarget target;
    ProviderModelChoice choice;
  };
  std::vector<Collected> collected;
  for (AiRoutingTarget t : kLegacySlots) {
    if (const auto& c = o.choice(t)) collected.push_back({t, *c});
  }
  if (const auto& session = o.choice(AiRoutingTarget::SessionDefault)) o.session_default_provider = session->provider;

  for (ActionBucket bucket : {ActionBucket::Fast, ActionBucket::Thorough}) {
    std::vector<const Collected*> in_bucket;
    for (const auto& c : collected) {
      if (bucket_of(c.target) == bucket) in_bucket.push_back(&c);
    }
    if (in_bucket.empty()) continue;
    size_t bucket_size = bucket == ActionBucket::Fast ? 3 : 4;
    if (in_bucket.size() == bucket_size) {
      std::vector<AiProvider> providers;
      for (const auto* c : in_bucket) providers.push_back(c->choice.provider);
      AiProvider winner = majority_provider(providers, providers.front());
      (bucket == ActionBucket::Fast ? o.fast_provider : o.thorough_provider) = winner;
      for (const auto* c : in_bucket) {
        if (c->choice.provider != winner) o.action_provider_overrides.set(c->target, c->choice.provider);
      }
    } else {
      for (const auto* c : in_bucket) o.action_provider_overrides.set(c->target, c->choice.provider);
    }
  }

  for (const auto& c : collected) o.per_provider_models[c.choice.provider].action_overrides.set(c.target, c.choice.model_id);

  o.per_provider_models.for_each([](AiProvider, ProviderModelOverrides& entry) { gather_bucket_models(entry); });
}

void migrate_ai_routing(AppSettings& s) {
  AiRoutingSettings& routing = s.ai_routing;
  if (routing.overrides.empty() && routing.defaults == AiRoutingDefaults{}) {
    if (auto provider = provider_for_preset_key(s.default_tool)) routing.defaults = routing_defaults_for_provider(*provider);
  }
  sanitize_ai_routing_settings(routing, DetectedModels{});
  if (routing.version < 2) {
    routing.defaults.migrate_legacy_into_new_fields();
    for (auto& o : routing.overrides) convert_legacy_override(o);
    routing.version = 2;
  }
  if (!s.tools.empty()) {
    std::string key(preset_key(routing.defaults.session_default_provider));
    if (s.tools.contains(key)) s.default_tool = key;
  }
}

void migrate_experimental_settings(AppSettings& s) {
  ExperimentalSettings& e = s.experimental;
  if (!e.review && s.background_cli_thread_replies) e.review = true;
  if (!e.enabled_providers.empty()) {
    e.experimental_providers.clear();
    for (AiProvider p : e.enabled_providers) {
      if (is_experimental_provider(p)) e.experimental_providers.push_back(p);
    }
  }
  s.background_cli_thread_replies = false;
}

void migrate_notification_delivery(AppSettings& s) {
  auto& sounds = s.notification_sounds;
  std::optional<bool> legacy = std::exchange(sounds.system_notifications_enabled, std::nullopt);
  auto mode_for = [](bool enabled) {
    return enabled ? NotificationDeliveryMode::OnlyWhenNotFocused : NotificationDeliveryMode::Never;
  };
  if (!s.migrated_system_notifications) {
    sounds.delivery_mode = mode_for(legacy.value_or(true));
    s.migrated_system_notifications = true;
  } else if (legacy) {
    sounds.delivery_mode = mode_for(*legacy);
  }
}

void migrate_sidebar_layout_to_global(AppSettings& s) {
  auto clear_all = [&] {
    for (auto& w : s.workspaces) {
      w.left_sidebar_width.reset();
      w.left_sidebar_hidden.reset();
      w.right_panel_width.reset();
      w.right_panel_hidden.reset();
    }
  };
  if (s.migrated_sidebar_layout_to_global) {
    clear_all();
    return;
  }
  if (s.workspaces.empty()) {
    s.migrated_sidebar_layout_to_global = true;
    return;
  }
  const Workspace* chosen = s.active_workspace();
  if (!chosen) chosen = &s.workspaces.front();
  if (chosen->left_sidebar_width) s.left_sidebar_width = *chosen->left_sidebar_width;
  if (chosen->left_sidebar_hidden) s.left_sidebar_hidden = *chosen->left_sidebar_hidden;
  if (chosen->right_panel_width) s.right_panel_width = *chosen->right_panel_width;
  if (chosen->right_panel_hidden) s.right_panel_hidden = *chosen->right_panel_hidden;
  clear_all();
  s.migrated_sidebar_layout_to_global = true;
}

void migrate_live_edits(AppSettings& s) {
  if (!s.migrated_live_edits_visibility) s.migrated_live_edits_visibility = true;
  if (!s.migrated_live_edits_default_off) {
    s.show_live_edits_in_chat = false;
    s.migrated_live_edits_default_off = true;
  }
}

void run_migrations(AppSettings& s) {
  migrate_tools(s);
  fold_legacy_permission_bypass(s);
  migrate_ai_routing(s);
  migrate_experimental_settings(s);
  migrate_notification_delivery(s);
  migrate_sidebar_layout_to_global(s);
  migrate_live_edits(s);
}

}  // namespace qz_settings
