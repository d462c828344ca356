#pragma once
// The outside agent programs the application starts and routes work to.
//
// Each `AiProvider` has a key (its name in the settings file and in every map
// keyed by provider) and a preset key (the key of the tool preset that
// launches it, and its name in launch-flag maps). Lists of providers shown
// or kept anywhere follow `kCanonicalProviderOrder`, not the declared order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/enum_table.h"

namespace qz_settings {

enum class AiProvider : uint8_t {
  ClaudeCode,
  OpenaiCodex,
  GithubCopilot,
  GrokBuild,
  FactoryDroid,
  Pi,
  OhMyPi,
  Kiro,
  Cursor,
  AntigravityCli,
  Hermes,
  GeminiCli,
  OpenCode,
};

template <>
struct EnumInfo<AiProvider> {
  static constexpr std::array<std::string_view, 13> names{
      "claude_code", "openai_codex", "github_copilot", "grok_build",      "factory_droid", "pi",       "oh_my_pi",
      "kiro",        "cursor",       "antigravity_cli", "hermes",         "gemini_cli",    "open_code"};
};

inline constexpr std::array<std::string_view, 13> kPresetKeys{
    "claude", "codex", "copilot", "grok", "factory", "pi", "omp", "kiro", "cursor", "antigravity", "hermes", "gemini",
    "opencode"};

inline constexpr std::array<AiProvider, 13> kCanonicalProviderOrder{
    AiProvider::ClaudeCode,     AiProvider::OpenaiCodex, AiProvider::Pi,        AiProvider::OhMyPi,
    AiProvider::GrokBuild,      AiProvider::FactoryDroid, AiProvider::Cursor,   AiProvider::AntigravityCli,
    AiProvider::Hermes,         AiProvider::GeminiCli,   AiProvider::Kiro,      AiProvider::OpenCode,
    AiProvider::GithubCopilot};

// Available when the user never chose any provider, in this order.
inline constexpr std::array<AiProvider, 8> kDefaultProviderSet{
    AiProvider::ClaudeCode, AiProvider::OpenaiCodex,    AiProvider::Pi,      AiProvider::OhMyPi,
    AiProvider::GrokBuild,  AiProvider::Cursor, AiProvider::AntigravityCli, AiProvider::OpenCode};

inline constexpr std::array<AiProvider, 6> kExperimentalProviderSet{
    AiProvider::GithubCopilot, AiProvider::FactoryDroid, AiProvider::Kiro,
    AiProvider::AntigravityCli, AiProvider::Hermes,      AiProvider::GeminiCli};

constexpr std::string_view provider_key(AiProvider p) { return enum_name(p); }
constexpr std::string_view preset_key(AiProvider p) { return kPresetKeys[enum_index(p)]; }
bool is_experimental_provider(AiProvider p);

// Exact, case-sensitive comparison with the thirteen preset keys.
std::optional<AiProvider> provider_for_preset_key(std::string_view key);

// Each provider of the input once, in canonical order.
std::vector<AiProvider> normalize_provider_list(const std::vector<AiProvider>& providers);

// A provider with one of its models; an empty model means the agent's own default.
struct ProviderModelChoice {
  AiProvider provider = AiProvider::ClaudeCode;
  std::string model_id;

  bool operator==(const ProviderModelChoice&) const = default;
};

// First and second joined by one colon (model picker row ids).
std::string encode_model_item_id(std::string_view first, std::string_view second);

}  // namespace qz_settings
