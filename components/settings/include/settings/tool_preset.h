#pragma once
// Launchable tools under their preset keys, the user's profiles per agent,
// and per preset key the models added by hand and which models show.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz_settings {

inline constexpr std::string_view kTerminalPresetKey = "terminal";

struct ToolPreset {
  std::string name;
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // may carry secrets: the file is private
  bool operator==(const ToolPreset&) const = default;
};

struct ProviderProfile {
  std::string name;
  std::filesystem::path config_dir;  // a leading "~" is expanded when used
  std::optional<std::string> color;
  std::string launch_flags;
  bool operator==(const ProviderProfile&) const = default;
};

struct ProviderProfileSettings {
  std::vector<ProviderProfile> profiles;
  std::optional<std::string> default_profile;
  std::string default_profile_launch_flags;
  std::optional<std::string> default_profile_color;  // "neutral" when absent
  bool operator==(const ProviderProfileSettings&) const = default;
};

struct CustomModel {
  std::string id;
  std::string label;
  bool operator==(const CustomModel&) const = default;
};

struct ModelVisibility {
  bool selected_only = false;
  std::vector<std::string> visible_ids;
  bool operator==(const ModelVisibility&) const = default;
};

}  // namespace qz_settings
