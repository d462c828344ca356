// The process-wide model caches, each behind its own reader-writer lock.
#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "settings/tool_status.h"

namespace qz_settings {
namespace {

template <class Map>
struct Cache {
  std::shared_mutex lock;
  Map map;
  std::atomic<uint64_t> epoch{0};

  void replace(const Map& next) {
    std::unique_lock guard(lock);
    if (map == next) return;
    map = next;
    epoch.fetch_add(1, std::memory_order_relaxed);
  }

  template <class V>
  std::optional<V> get(AiProvider provider) {
    std::shared_lock guard(lock);
    const V* found = map.find(provider);
    return found ? std::optional<V>(*found) : std::nullopt;
  }
};

Cache<CustomModelsCache>& custom_models() {
  static Cache<CustomModelsCache> cache;
  return cache;
}
Cache<ModelVisibilityCache>& model_visibility() {
  static Cache<ModelVisibilityCache> cache;
  return cache;
}
Cache<DetectedModels>& detected_models() {
  static Cache<DetectedModels> cache;
  return cache;
}

}  // namespace

std::optional<std::vector<CustomModel>> custom_models_for_provider(AiProvider provider) {
  return custom_models().get<std::vector<CustomModel>>(provider);
}

std::optional<ModelVisibility> model_visibility_for_provider(AiProvider provider) {
  return model_visibility().get<ModelVisibility>(provider);
}

std::optional<std::vector<std::string>> runtime_detected_models_for_provider(AiProvider provider) {
  return detected_models().get<std::vector<std::string>>(provider);
}

namespace tool_status {

void set_custom_models_cache(const CustomModelsCache& cache) { custom_models().replace(cache); }
void set_model_visibility_cache(const ModelVisibilityCache& cache) { model_visibility().replace(cache); }
void set_runtime_detected_models(const DetectedModels& detected) { detected_models().replace(detected); }
uint64_t custom_models_epoch() { return custom_models().epoch.load(std::memory_order_relaxed); }
uint64_t model_visibility_epoch() { return model_visibility().epoch.load(std::memory_order_relaxed); }
uint64_t runtime_detected_models_epoch() { return detected_models().epoch.load(std::memory_order_relaxed); }

DetectedModels runtime_detected_models() {
  std::shared_lock guard(detected_models().lock);
  return detected_models().map;
}

void update_runtime_detected_models(const std::function<void(DetectedModels&)>& change) {
  auto& cache = detected_models();
  std::unique_lock guard(cache.lock);
  DetectedModels next = cache.map;
  change(next);
  if (next == cache.map) return;
  cache.map = std::move(next);
  cache.epoch.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tool_status

bool should_import_login_shell_env_var(std::string_view name) {
  static constexpr std::string_view kOwn[] = {
      "QUORVEX_TERMINAL_ID",     "QUORVEX_INSTANCE_ID",        "QUORVEX_MANAGED_AGENT",
      "QUORVEX_WORKTREE_PATH",   "QUORVEX_LOCAL_API_SOCKET",   "QUORVEX_GROK_SESSION_INSTRUCTIONS",
      "QUORVEX_CODEX_SKIP_SESSION_WATCHER", "QUORVEX_ANTIGRAVITY_SESSION_INSTRUCTIONS"};
  if (name.empty() || name.starts_with("QUORVEX_HERMES_")) return false;
  for (std::string_view own : kOwn) {
    if (name == own) return false;
  }
  return true;
}

}  // namespace qz_settings
