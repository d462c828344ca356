// Execution, dispatch and experimental settings, prompt templates, custom
// commands and the tier block.
#include "file_format/schemas.h"
#include "support/text.h"
#include "support/uuid.h"

namespace qz_settings::file_format {
namespace {

// "create_pr_cmd" and the other Command-click keys.
std::string_view command_click_key(size_t slot) {
  static const auto keys = [] {
    std::array<std::string, kDispatchTargets.size()> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = std::string(enum_name(kDispatchTargets[i])) + "_cmd";
    return out;
  }();
  return keys[slot];
}

std::string_view dispatch_key(size_t slot, bool command_click) {
  return command_click ? command_click_key(slot) : enum_name(kDispatchTargets[slot]);
}

// The provider keys of the tier switches: github_copilot is "copilot" here,
// and kiro stands between gemini_cli and open_code.
constexpr std::array<std::pair<std::string_view, AiProvider>, 13> kProviderSwitchKeys{{
    {"claude_code", AiProvider::ClaudeCode},
    {"openai_codex", AiProvider::OpenaiCodex},
    {"copilot", AiProvider::GithubCopilot},
    {"grok_build", AiProvider::GrokBuild},
    {"factory_droid", AiProvider::FactoryDroid},
    {"pi", AiProvider::Pi},
    {"oh_my_pi", AiProvider::OhMyPi},
    {"cursor", AiProvider::Cursor},
    {"antigravity_cli", AiProvider::AntigravityCli},
    {"hermes", AiProvider::Hermes},
    {"gemini_cli", AiProvider::GeminiCli},
    {"kiro", AiProvider::Kiro},
    {"open_code", AiProvider::OpenCode},
}};

}  // namespace

util::Result<void> LaunchFlagsCodec::read(Reader& r, EnumMap<AiProvider, std::string>& out) {
  std::map<std::string, std::string> by_key;  // byte order: capitals before small letters
  QZ_TRY(read_members(r, "a map", [&](const Token&, std::string_view key) -> util::Result<void> {
    std::string flags;
    QZ_TRY(Codec<std::string>::read(r, flags));
    by_key.insert_or_assign(std::string(key), std::move(flags));
    return {};
  }));
  EnumMap<AiProvider, std::string> flags;
  for (auto& [key, value] : by_key) {
    if (is_blank(value)) continue;
    auto canonical = canonical_provider_launch_flags_key(key);
    if (!canonical) continue;
    flags.set(*provider_for_preset_key(*canonical), std::move(value));
  }
  out = std::move(flags);
  return {};
}

util::Result<void> LaunchFlagsCodec::write(Writer& w, const EnumMap<AiProvider, std::string>& value) {
  w.begin_object();
  value.for_each([&](AiProvider provider, const std::string& flags) {
    w.key(preset_key(provider));
    w.string(flags);
  });
  w.end_object();
  return {};
}

const RecordDef<AiExecutionSettings>& RecordSchema<AiExecutionSettings>::def() {
  using S = AiExecutionSettings;
  static const auto def =
      RecordBuilder<S>("struct AiExecutionSettings")
          .field("bypass_permissions", &S::bypass_permissions, {.when = WriteWhen::Never})
          .field("bypass_claude_permissions", &S::bypass_claude_permissions)
          .field("claude_permission_mode", &S::claude_permission_mode, {.when = WriteWhen::IfPresent})
          .field("bypass_codex_permissions", &S::bypass_codex_permissions)
          .field("bypass_opencode_permissions", &S::bypass_opencode_permissions)
          .field("bypass_antigravity_permissions", &S::bypass_antigravity_permissions)
          .field("bypass_grok_permissions", &S::bypass_grok_permissions)
          .field("codex_permission_bypass_mode", &S::codex_permission_bypass_mode)
          .field("ai_tab_title_mode", &S::ai_tab_title_mode)
          .build();
  return def;
}

const RecordDef<AiExecutionTierOverrides>& RecordSchema<AiExecutionTierOverrides>::def() {
  using S = AiExecutionTierOverrides;
  static const auto def =
      RecordBuilder<S>("struct AiExecutionTierOverrides")
          .field("bypass_permissions", &S::bypass_permissions, {.when = WriteWhen::IfPresent})
          .field("codex_permission_bypass_mode", &S::codex_permission_bypass_mode, {.when = WriteWhen::IfPresent})
          .build();
  return def;
}

const RecordDef<ActionPromptDispatchSettings>& RecordSchema<ActionPromptDispatchSettings>::def() {
  static const auto def = [] {
    RecordBuilder<ActionPromptDispatchSettings> b("struct ActionPromptDispatchSettings");
    for (size_t slot = 0; slot < kDispatchTargets.size(); ++slot) {
      for (bool cmd : {false, true}) {
        b.field(dispatch_key(slot, cmd), [slot, cmd](auto& s) -> auto& { return s.modes[slot][cmd]; });
      }
    }
    return b.build();
  }();
  return def;
}

const RecordDef<ActionPromptDispatchTierOverrides>& RecordSchema<ActionPromptDispatchTierOverrides>::def() {
  static const auto def = [] {
    RecordBuilder<ActionPromptDispatchTierOverrides> b("struct ActionPromptDispatchTierOverrides");
    for (size_t slot = 0; slot < kDispatchTargets.size(); ++slot) {
      for (bool cmd : {false, true}) {
        b.field(dispatch_key(slot, cmd), [slot, cmd](auto& s) -> auto& { return s.modes[slot][cmd]; },
                {.when = WriteWhen::IfPresent});
      }
    }
    return b.build();
  }();
  return def;
}

const RecordDef<ExperimentalSettings>& RecordSchema<ExperimentalSettings>::def() {
  using S = ExperimentalSettings;
  static const auto def =
      RecordBuilder<S>("struct ExperimentalSettings")
          .field("review", &S::review)
          .field("chat_editor", &S::chat_editor)
          .field("chat_text_choice_fallback", &S::chat_text_choice_fallback)
          .field("shared_context_workspaces", &S::shared_context_workspaces)
          .field("non_git_projects", &S::non_git_projects)
          .field("zavo_mobile_resume", &S::zavo_mobile_resume)
          .field("agent_orchestration", &S::agent_orchestration)
          .field("claude_auto_compact", &S::claude_auto_compact)
          .field("interactive_claude_chat_view", &S::interactive_claude_chat_view)
          .field("enabled_providers", &S::enabled_providers)
          .field("experimental_providers", &S::experimental_providers)
          .field<LaunchFlagsCodec>("provider_launch_flags", &S::provider_launch_flags, {.when = WriteWhen::IfNotEmpty})
          .build();
  return def;
}

const RecordDef<PromptTemplate>& RecordSchema<PromptTemplate>::def() {
  static const auto def = RecordBuilder<PromptTemplate>("struct PromptTemplate")
                              .field("instructions", &PromptTemplate::instructions, {.required = true})
                              .field("user_message", &PromptTemplate::user_message, {.required = true})
                              .build();
  return def;
}

const RecordDef<PromptTierOverrides>& RecordSchema<PromptTierOverrides>::def() {
  static const auto def = [] {
    RecordBuilder<PromptTierOverrides> b("struct PromptTierOverrides");
    for (AiRoutingTarget t : kAllTargets) {
      b.field(enum_name(t), [t](auto& o) -> auto& { return o.templates[enum_index(t)]; },
              {.when = WriteWhen::IfPresent});
    }
    return b.build();
  }();
  return def;
}

const RecordDef<ProviderTierOverrides>& RecordSchema<ProviderTierOverrides>::def() {
  static const auto def = [] {
    RecordBuilder<ProviderTierOverrides> b("struct ProviderTierOverrides");
    for (auto [key, provider] : kProviderSwitchKeys) {
      b.field(key, [provider](auto& o) -> auto& { return o.enabled[enum_index(provider)]; },
              {.when = WriteWhen::IfPresent});
    }
    return b.build();
  }();
  return def;
}

const RecordDef<CustomCommandTemplate>& RecordSchema<CustomCommandTemplate>::def() {
  using S = CustomCommandTemplate;
  static const auto def =
      RecordBuilder<S>("struct CustomCommandTemplate")
          .field("id", &S::id, {.on_missing = [](S& c) { c.id = new_uuid_v4(); }})
          .field("name", &S::name)
          .field("command", &S::command, {.aliases = {"prompt"}})
          .field("dispatch_mode", &S::dispatch_mode)
          .field("view_preference", &S::view_preference)
          .field("provider_preset_key", &S::provider_preset_key, {.when = WriteWhen::IfPresent})
          .field("model_id", &S::model_id, {.when = WriteWhen::IfPresent})
          .field("auto_submit", &S::auto_submit)
          .build();
  return def;
}

const RecordDef<AiTierSettings>& RecordSchema<AiTierSettings>::def() {
  using S = AiTierSettings;
  static const auto def =
      RecordBuilder<S>("struct AiTierSettings")
          .field("branch_naming_rule", &S::branch_naming_rule, {.when = WriteWhen::IfPresent})
          .field("naming_model", &S::naming_model, {.when = WriteWhen::IfPresent})
          .field("prompt_overrides", &S::prompt_overrides, {.write_if = [](const S& s) { return s.prompt_overrides.any(); }})
          .field("execution_overrides", &S::execution_overrides,
                 {.write_if = [](const S& s) { return s.execution_overrides.any(); }})
          .field("routing_overrides", &S::routing_overrides,
                 {.write_if = [](const S& s) { return !s.routing_overrides.is_default(); }})
          .field("dispatch_overrides", &S::dispatch_overrides,
                 {.write_if = [](const S& s) { return s.dispatch_overrides.any(); }})
          .field("provider_overrides", &S::provider_overrides,
                 {.write_if = [](const S& s) { return s.provider_overrides.any(); }})
          .field("default_add_action", &S::default_add_action, {.when = WriteWhen::IfPresent})
          .field("custom_commands", &S::custom_commands, {.when = WriteWhen::IfNotEmpty})
          .build();
  return def;
}

}  // namespace qz_settings::file_format
