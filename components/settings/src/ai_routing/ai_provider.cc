#include "settings/ai_provider.h"

#include <algorithm>

namespace qz_settings {

bool is_experimental_provider(AiProvider p) {
  return std::find(kExperimentalProviderSet.begin(), kExperimentalProviderSet.end(), p) !=
         kExperimentalProviderSet.end();
}

std::optional<AiProvider> provider_for_preset_key(std::string_view key) {
  for (size_t i = 0; i < kPresetKeys.size(); ++i) {
    if (kPresetKeys[i] == key) return static_cast<AiProvider>(i);
  }
  return std::nullopt;
}

std::vector<AiProvider> normalize_provider_list(const std::vector<AiProvider>& providers) {
  std::vector<AiProvider> out;
  for (AiProvider p : kCanonicalProviderOrder) {
    if (std::find(providers.begin(), providers.end(), p) != providers.end()) out.push_back(p);
  }
  return out;
}

std::string encode_model_item_id(std::string_view first, std::string_view second) {
  std::string out(first);
  out += ':';
  out += second;
  return out;
}

}  // namespace qz_settings
