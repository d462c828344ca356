// Which providers to ask for their models, and asking one.
#include <array>

#include "settings/model_detection.h"
#include "settings/shell_hooks.h"
#include "settings/tool_detection.h"

namespace qz_settings::tool_status {
namespace {

constexpr auto kProbeLimit = std::chrono::seconds(5);

std::optional<std::string> non_empty(std::optional<std::string> output) {
  if (output && output->empty()) return std::nullopt;
  return output;
}

// Directly, then through the application's wrapper when that gave nothing.
std::optional<std::string> run_or_wrapper(std::string_view program, const std::vector<std::string>& args,
                                          std::optional<std::string_view> search_path) {
  if (auto direct = non_empty(run_command_with_timeout(program, args, kProbeLimit, search_path))) return direct;
  return non_empty(run_managed_wrapper_with_timeout(program, args));
}

std::optional<std::filesystem::path> managed_wrapper(std::string_view command) {
  (void)shell_hooks::ensure_wrapper_fresh_for_command(command);
  auto bin = shell_hooks::bin_dir();
  if (!bin) return std::nullopt;
  std::filesystem::path wrapper = *bin / std::string(command);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(wrapper, ec)) return std::nullopt;
  return wrapper;
}

std::vector<std::string> detect_pi_family_models_via_rpc(std::string_view program,
                                                         std::optional<std::string_view> search_path) {
  auto output = non_empty(run_command_with_input_timeout(program, search_path));
  if (!output) {
    if (auto wrapper = managed_wrapper(program)) output = non_empty(run_command_with_input_timeout(wrapper->string(), std::nullopt));
  }
  return output ? parse_pi_rpc_models(*output) : std::vector<std::string>{};
}

std::optional<std::vector<std::string>> some(std::vector<std::string> models) {
  if (models.empty()) return std::nullopt;
  return models;
}

}  // namespace

std::string_view tool_key_for_provider(AiProvider provider) { return preset_key(provider); }

std::vector<AiProvider> model_detection_providers(const std::map<std::string, ToolEntry>& tools,
                                                  const std::vector<AiProvider>& enabled,
                                                  const std::set<AiProvider>& probing, bool force) {
  constexpr std::array<AiProvider, 6> kProbeable{AiProvider::OpenaiCodex, AiProvider::Cursor, AiProvider::Pi,
                                                 AiProvider::OhMyPi,      AiProvider::OpenCode, AiProvider::FactoryDroid};
  std::vector<AiProvider> out;
  for (AiProvider provider : kProbeable) {
    if (provider == AiProvider::OpenCode && !force) continue;
    if (std::find(enabled.begin(), enabled.end(), provider) == enabled.end()) continue;
    auto tool = tools.find(std::string(tool_key_for_provider(provider)));
    if (tool == tools.end() || !tool->second.installed) continue;
    if (!force) {
      auto cached = runtime_detected_models_for_provider(provider);
      if (cached && !cached->empty()) continue;
    }
    if (probing.contains(provider)) continue;
    out.push_back(provider);
  }
  return out;
}

std::optional<std::vector<std::string>> detect_models_for_provider(AiProvider provider,
                                                                   std::optional<std::string_view> search_path) {
  switch (provider) {
    case AiProvider::OpenaiCodex: {
      auto output = non_empty(run_command_with_timeout("codex", {"debug", "models"}, kProbeLimit, search_path));
      return output ? some(parse_codex_models(*output)) : std::nullopt;
    }
    case AiProvider::Cursor: {
      auto output = non_empty(run_command_with_timeout("cursor-agent", {"--list-models"}, kProbeLimit, search_path));
      return output ? some(parse_cursor_models(*output)) : std::nullopt;
    }
    case AiProvider::Pi: {
      auto models = detect_pi_family_models_via_rpc("pi", search_path);
      if (!models.empty()) return models;
      auto output = run_or_wrapper("pi", {"--list-models"}, search_path);
      return output ? some(parse_pi_models(*output)) : std::nullopt;
    }
    case AiProvider::OhMyPi:
      return some(detect_pi_family_models_via_rpc("omp", search_path));
    case AiProvider::OpenCode: {
      auto output = non_empty(run_command_with_timeout("opencode", {"models"}, kProbeLimit, search_path));
      return output ? some(parse_opencode_models(*output)) : std::nullopt;
    }
    case AiProvider::FactoryDroid: {
      auto output = run_or_wrapper("droid", {"exec", "--help"}, search_path);
      return output ? some(parse_factory_droid_models(*output)) : std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

void set_runtime_detected_models_for_provider(AiProvider provider, std::vector<std::string> models) {
  update_runtime_detected_models([&](DetectedModels& map) {
    if (models.empty()) {
      map.erase(provider);
    } else {
      map.set(provider, std::move(models));
    }
  });
}

void merge_runtime_detected_models_into(DetectedModels& into) {
  runtime_detected_models().for_each([&](AiProvider provider, const std::vector<std::string>& models) {
    if (models.empty()) {
      into.erase(provider);
    } else {
      into.set(provider, models);
    }
  });
}

}  // namespace qz_settings::tool_status
