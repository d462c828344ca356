// ~/.quorvex/detected-models.json: the detected model lists kept for the next start.
#include <mutex>

#include "settings/model_detection.h"
#include "settings/runtime_paths.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/log.h"

namespace qz_settings::tool_status {
namespace {

std::mutex& file_write_lock() {
  static std::mutex lock;
  return lock;
}

void write_map(const std::filesystem::path& path, const DetectedModels& models) {
  util::Json doc = util::Json::object();
  models.for_each([&](AiProvider provider, const std::vector<std::string>& ids) {
    doc[std::string(provider_key(provider))] = ids;
  });
  auto written = [&]() -> util::Result<void> {
    if (path.has_parent_path()) QZ_TRY(util::fs::create_dirs(path.parent_path(), util::fs::kPrivateDirMode));
    return util::fs::write_atomic(path, util::json::to_pretty(doc), {.mode = util::fs::kPrivateMode});
  }();
  if (!written) QZ_WARN("failed to save {}: {}", path.string(), written.error());
}

}  // namespace

std::optional<std::filesystem::path> detected_models_cache_path() {
  auto dir = runtime_quorvex_dir();
  if (!dir) return std::nullopt;
  return *dir / "detected-models.json";
}

DetectedModels parse_detected_models(std::string_view text) {
  auto parsed = util::json::parse(text);
  if (!parsed || !parsed->is_object()) return {};
  DetectedModels out;
  for (const auto& [key, value] : parsed->items()) {
    auto provider = enum_from_name<AiProvider>(key);
    if (!provider || !value.is_array()) return {};
    std::vector<std::string> ids;
    for (const auto& id : value) {
      if (!id.is_string()) return {};
      ids.push_back(id.get<std::string>());
    }
    out.set(*provider, std::move(ids));
  }
  return out;
}

DetectedModels load_detected_models_cache(const std::filesystem::path& path) {
  auto text = util::fs::read_to_string(path);
  if (!text) return {};
  return parse_detected_models(*text);
}

void save_detected_models_cache(const std::filesystem::path& path, const DetectedModels& models) {
  std::lock_guard guard(file_write_lock());
  write_map(path, models);
}

void save_detected_models_for_provider(AiProvider provider, const std::vector<std::string>& models,
                                       const std::filesystem::path& path, uint64_t seen_epoch) {
  std::lock_guard guard(file_write_lock());
  if (runtime_detected_models_epoch() != seen_epoch) {
    auto current = runtime_detected_models_for_provider(provider);
    bool still_ours = current ? *current == models : models.empty();
    if (!still_ours) return;
  }
  DetectedModels map = load_detected_models_cache(path);
  if (models.empty()) {
    map.erase(provider);
  } else {
    map.set(provider, models);
  }
  write_map(path, map);
}

}  // namespace qz_settings::tool_status
