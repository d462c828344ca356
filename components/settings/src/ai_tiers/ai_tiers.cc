#include "settings/ai_tiers.h"

#include "support/uuid.h"

namespace qz_settings {

std::optional<size_t> dispatch_slot(AiRoutingTarget target) {
  for (size_t i = 0; i < kDispatchTargets.size(); ++i) {
    if (kDispatchTargets[i] == target) return i;
  }
  return std::nullopt;
}

std::array<DispatchPair, kDispatchTargets.size()> ActionPromptDispatchSettings::default_modes() {
  std::array<DispatchPair, kDispatchTargets.size()> modes;
  for (auto& pair : modes) pair = {ActionPromptDispatchMode::InjectCurrentOrNewTab, ActionPromptDispatchMode::AlwaysNewTab};
  return modes;
}

bool ActionPromptDispatchTierOverrides::any() const {
  for (const auto& pair : modes) {
    if (pair[0] || pair[1]) return true;
  }
  return false;
}

bool PromptTierOverrides::any() const {
  for (const auto& t : templates) {
    if (t) return true;
  }
  return false;
}

bool ProviderTierOverrides::any() const {
  for (const auto& e : enabled) {
    if (e) return true;
  }
  return false;
}

CustomCommandTemplate CustomCommandTemplate::blank() {
  CustomCommandTemplate command;
  command.id = new_uuid_v4();
  return command;
}

}  // namespace qz_settings
