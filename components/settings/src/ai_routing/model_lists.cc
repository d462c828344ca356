#include "settings/model_lists.h"

#include <algorithm>
#include <array>
#include <set>

#include "settings/tool_status.h"
#include "support/text.h"

namespace qz_settings {
namespace {

constexpr std::array<std::string_view, 11> kClaudeModels{
    "claude-opus-4-8[1m]", "claude-opus-4-8",    "claude-fable-5",   "claude-opus-4-7[1m]",
    "claude-opus-4-7",     "claude-opus-4-6[1m]", "claude-opus-4-6", "claude-sonnet-5[1m]",
    "claude-sonnet-5",     "claude-sonnet-4-6",  "claude-haiku-4-5"};
constexpr std::array<std::string_view, 5> kCodexModels{"gpt-5.5", "gpt-5.4", "gpt-5.4-mini", "gpt-5.3-codex",
                                                       "gpt-5.3-codex-spark"};
constexpr std::array<std::string_view, 2> kGrokModels{"grok-build", "grok-composer-2.5-fast"};
constexpr std::array<std::string_view, 7> kKiroModels{"auto",         "claude-sonnet-4.5", "claude-sonnet-4",
                                                      "claude-haiku-4.5", "deepseek-3.2",  "minimax-m2.1",
                                                      "qwen3-coder-next"};
constexpr std::array<std::string_view, 1> kCursorModels{"auto"};
constexpr std::array<std::string_view, 5> kGeminiModels{"gemini-2.5-pro", "gemini-2.5-flash", "gemini-2.5-flash-lite",
                                                        "gemini-3-pro-preview", "gemini-3-flash-preview"};
constexpr std::array<std::string_view, 10> kPiFallback{
    "github-copilot/claude-opus-4.7",   "github-copilot/claude-opus-4.6", "github-copilot/claude-sonnet-4.6",
    "github-copilot/claude-sonnet-4.5", "github-copilot/claude-haiku-4.5", "openai-codex/gpt-5.5",
    "openai-codex/gpt-5.4",             "openai-codex/gpt-5.4-mini",      "openai-codex/gpt-5.3-codex",
    "openai-codex/gpt-5.3-codex-spark"};

bool is_pi_family(AiProvider p) { return p == AiProvider::Pi || p == AiProvider::OhMyPi; }

// Trimmed ids with the empty ones left out, order kept.
std::vector<std::string> trimmed_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const auto& id : ids) {
    auto t = trim(id);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

std::span<const std::string_view> builtin_models(AiProvider provider) {
  switch (provider) {
    case AiProvider::ClaudeCode: return kClaudeModels;
    case AiProvider::OpenaiCodex: return kCodexModels;
    case AiProvider::GrokBuild: return kGrokModels;
    case AiProvider::Kiro: return kKiroModels;
    case AiProvider::Cursor: return kCursorModels;
    case AiProvider::GeminiCli: return kGeminiModels;
    default: return {};
  }
}

std::span<const std::string_view> pi_fallback_models() { return kPiFallback; }

std::optional<std::string_view> builtin_fast_model(AiProvider provider) {
  switch (provider) {
    case AiProvider::ClaudeCode: return "claude-haiku-4-5";
    case AiProvider::OpenaiCodex: return "gpt-5.4-mini";
    case AiProvider::GrokBuild: return "grok-build";
    case AiProvider::GeminiCli: return "gemini-2.5-flash-lite";
    default: return std::nullopt;
  }
}

std::optional<ProviderModelChoice> default_model_for_provider(AiProvider provider) {
  auto models = builtin_models(provider);
  if (models.empty()) return std::nullopt;
  return ProviderModelChoice{provider, std::string(models.front())};
}

ProviderModelChoice default_model_or_fallback(AiProvider provider) {
  if (auto choice = default_model_for_provider(provider)) return *choice;
  return {AiProvider::ClaudeCode, std::string(kFallbackDefaultModel)};
}

ProviderModelChoice fast_model_or_default_for_provider(AiProvider provider) {
  if (auto fast = builtin_fast_model(provider)) {
    auto models = builtin_models(provider);
    if (std::find(models.begin(), models.end(), *fast) != models.end()) return {provider, std::string(*fast)};
  }
  return default_model_or_fallback(provider);
}

std::vector<std::string> normalized_detected_model_ids(AiProvider provider, const DetectedModels& detected) {
  const auto* list = detected.find(provider);
  return list ? trimmed_ids(*list) : std::vector<std::string>{};
}

std::vector<std::string> resolve_models_for_provider_from_detected_models(AiProvider provider,
                                                                           std::vector<std::string> detected) {
  std::vector<std::string> result;
  if (is_pi_family(provider)) {
    if (detected.empty()) return {kPiFallback.begin(), kPiFallback.end()};
  } else {
    auto builtin = builtin_models(provider);
    result.assign(builtin.begin(), builtin.end());
  }
  for (auto& id : detected) {
    if (!contains(result, id)) result.push_back(std::move(id));
  }
  if (provider == AiProvider::OpenaiCodex) std::erase(result, std::string(kRetiredCodexModel));
  return result;
}

std::vector<std::string> resolve_all_models_for_provider_with_runtime_cache(AiProvider provider,
                                                                            const DetectedModels& detected) {
  if (auto custom = custom_models_for_provider(provider)) {
    std::vector<std::string> ids;
    for (const auto& model : *custom) {
      auto t = trim(model.id);
      if (!t.empty()) ids.emplace_back(t);
    }
    if (!ids.empty()) return ids;
  }
  if (auto runtime = runtime_detected_models_for_provider(provider)) {
    auto ids = trimmed_ids(*runtime);
    if (!ids.empty()) return resolve_models_for_provider_from_detected_models(provider, std::move(ids));
  }
  return resolve_models_for_provider_from_detected_models(provider, normalized_detected_model_ids(provider, detected));
}

std::vector<std::string> apply_visibility_filter(AiProvider provider, std::vector<std::string> models) {
  auto visibility = model_visibility_for_provider(provider);
  if (!visibility || !visibility->selected_only) return models;
  std::set<std::string, std::less<>> visible;
  for (const auto& id : visibility->visible_ids) {
    auto t = trim(id);
    if (!t.empty()) visible.emplace(t);
  }
  std::erase_if(models, [&](const std::string& id) { return !visible.contains(id); });
  return models;
}

std::vector<std::string> dropdown_models_for_provider_with_runtime_cache(AiProvider provider,
                                                                         const DetectedModels& detected,
                                                                         std::optional<std::string_view> selected) {
  auto models = apply_visibility_filter(provider, resolve_all_models_for_provider_with_runtime_cache(provider, detected));
  if (selected) {
    auto t = trim(*selected);
    if (!t.empty() && !contains(models, t)) models.emplace_back(t);
  }
  return models;
}

}  // namespace qz_settings
