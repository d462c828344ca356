#pragma once
// Asking agent programs which models they offer, reading their answers, and
// the detected-models cache: in memory (tool_status.h holds the process-wide
// maps) and in ~/.quorvex/detected-models.json so that lists are there at
// the next start.
//
// Probes block for up to a few seconds each and run on background threads;
// the cache operations may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ai_provider.h"
#include "settings/model_lists.h"
#include "settings/tool_status.h"

namespace qz_settings::tool_status {

// The key of the provider's program in the tool status map.
std::string_view tool_key_for_provider(AiProvider provider);

// The providers worth probing now, in probe order.
std::vector<AiProvider> model_detection_providers(const std::map<std::string, ToolEntry>& tools,
                                                  const std::vector<AiProvider>& enabled,
                                                  const std::set<AiProvider>& probing, bool force);

// A non-empty list of model ids, or nothing.
std::optional<std::vector<std::string>> detect_models_for_provider(AiProvider provider,
                                                                   std::optional<std::string_view> search_path);

std::string strip_ansi_codes(std::string_view text);
std::vector<std::string> parse_codex_models(std::string_view output);
std::vector<std::string> parse_cursor_models(std::string_view output);
std::vector<std::string> parse_opencode_models(std::string_view output);
std::vector<std::string> parse_factory_droid_models(std::string_view output);
std::vector<std::string> parse_pi_models(std::string_view output);
std::vector<std::string> parse_pi_rpc_models(std::string_view output);

// Runtime cache, one provider at a time. An empty list removes the entry.
void set_runtime_detected_models_for_provider(AiProvider provider, std::vector<std::string> models);
// Copies every cached provider into `into`: a non-empty list replaces, an
// empty one removes.
void merge_runtime_detected_models_into(DetectedModels& into);

std::optional<std::filesystem::path> detected_models_cache_path();
// Never fails: a missing or malformed file reads as empty.
DetectedModels load_detected_models_cache(const std::filesystem::path& path);
DetectedModels parse_detected_models(std::string_view text);
void save_detected_models_cache(const std::filesystem::path& path, const DetectedModels& models);
// Writes one provider's list unless another update changed it since the
// caller read `seen_epoch` (runtime_detected_models_epoch()).
void save_detected_models_for_provider(AiProvider provider, const std::vector<std::string>& models,
                                       const std::filesystem::path& path, uint64_t seen_epoch);

}  // namespace qz_settings::tool_status
