#pragma once
// Process-wide caches of models (custom, detected at run time, visibility)
// that the model lists read, and the agent-program detection cache
// ~/.quorvex/tool-status.json.
//
// The caches may be read and replaced from any thread; each sits behind its
// own reader-writer lock and counts its replacements in an epoch, so readers
// can tell that something changed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ai_provider.h"
#include "settings/app_settings.h"
#include "settings/model_lists.h"
#include "settings/tool_preset.h"

namespace qz_settings {

std::optional<std::vector<CustomModel>> custom_models_for_provider(AiProvider provider);
std::optional<ModelVisibility> model_visibility_for_provider(AiProvider provider);
std::optional<std::vector<std::string>> runtime_detected_models_for_provider(AiProvider provider);

// False for the application's own per-agent variables and empty names.
bool should_import_login_shell_env_var(std::string_view name);

namespace tool_status {

// Replace the cached map when it differs, then count one more epoch.
void set_custom_models_cache(const CustomModelsCache& cache);
void set_model_visibility_cache(const ModelVisibilityCache& cache);
void set_runtime_detected_models(const DetectedModels& detected);
uint64_t custom_models_epoch();
uint64_t model_visibility_epoch();
uint64_t runtime_detected_models_epoch();
// A copy of the whole detected-models cache.
DetectedModels runtime_detected_models();
// Applies `change` under the cache's write lock; counts one epoch when the
// map changed.
void update_runtime_detected_models(const std::function<void(DetectedModels&)>& change);

struct ToolEntry {
  bool installed = false;
  std::string last_checked;  // RFC 3339, UTC
  std::optional<std::string> resolved_path;
  bool dismissed = false;
  bool operator==(const ToolEntry&) const = default;
};

struct ToolStatusFile {
  std::map<std::string, ToolEntry> tools;  // by program key ("git", "claude", ...)
  bool onboarding_completed = false;
  bool operator==(const ToolStatusFile&) const = default;
};

std::optional<std::filesystem::path> tool_status_path();
// Never fails: an unreadable or broken file reads as empty, and a broken
// entry is left out without discarding the others.
ToolStatusFile load_tool_status();
ToolStatusFile parse_tool_status(std::string_view text);
// Replaces the file atomically; failures are logged and otherwise ignored.
void save_tool_status(const ToolStatusFile& status);

}  // namespace tool_status
}  // namespace qz_settings
