#pragma once
// Built-in model lists per provider, default and fast models, and the lists
// a model picker shows after merging detected, custom and visible models.
// The run-time caches read here live in tool_status.h; everything may be
// called from any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ai_provider.h"
#include "settings/enum_map.h"

namespace qz_settings {

// Model ids per provider as detected by running the agent programs. An entry
// with an empty list still counts as "detected" for sanitising.
using DetectedModels = EnumMap<AiProvider, std::vector<std::string>>;

inline constexpr std::string_view kFallbackDefaultModel = "claude-opus-4-8[1m]";
inline constexpr std::string_view kRetiredCodexModel = "gpt-5.4-nano";

std::span<const std::string_view> builtin_models(AiProvider provider);
// Pi and Oh My Pi offer this list while nothing was detected for them.
std::span<const std::string_view> pi_fallback_models();
std::optional<std::string_view> builtin_fast_model(AiProvider provider);

std::optional<ProviderModelChoice> default_model_for_provider(AiProvider provider);
ProviderModelChoice default_model_or_fallback(AiProvider provider);
ProviderModelChoice fast_model_or_default_for_provider(AiProvider provider);

std::vector<std::string> normalized_detected_model_ids(AiProvider provider, const DetectedModels& detected);
std::vector<std::string> resolve_models_for_provider_from_detected_models(AiProvider provider,
                                                                           std::vector<std::string> detected);
std::vector<std::string> resolve_all_models_for_provider_with_runtime_cache(AiProvider provider,
                                                                            const DetectedModels& detected);
std::vector<std::string> apply_visibility_filter(AiProvider provider, std::vector<std::string> models);
std::vector<std::string> dropdown_models_for_provider_with_runtime_cache(
    AiProvider provider, const DetectedModels& detected, std::optional<std::string_view> selected);

}  // namespace qz_settings
