// Tool presets, provider profiles, custom models and model visibility; the
// detection cache's entries; a repository's script configuration.
#include "file_format/schemas.h"

namespace qz_settings::file_format {

const RecordDef<ToolPreset>& RecordSchema<ToolPreset>::def() {
  static const auto def = RecordBuilder<ToolPreset>("struct ToolPreset")
                              .field("name", &ToolPreset::name, {.required = true})
                              .field("command", &ToolPreset::command, {.required = true})
                              .field("args", &ToolPreset::args)
                              .field("env", &ToolPreset::env)
                              .build();
  return def;
}

const RecordDef<ProviderProfile>& RecordSchema<ProviderProfile>::def() {
  static const auto def = RecordBuilder<ProviderProfile>("struct ProviderProfile")
                              .field("name", &ProviderProfile::name, {.required = true})
                              .field("config_dir", &ProviderProfile::config_dir, {.required = true})
                              .field("color", &ProviderProfile::color)
                              .field("launch_flags", &ProviderProfile::launch_flags, {.when = WriteWhen::IfNotEmpty})
                              .build();
  return def;
}

const RecordDef<ProviderProfileSettings>& RecordSchema<ProviderProfileSettings>::def() {
  using S = ProviderProfileSettings;
  static const auto def =
      RecordBuilder<S>("struct ProviderProfileSettings")
          .field("profiles", &S::profiles)
          .field("default_profile", &S::default_profile)
          .field("default_profile_launch_flags", &S::default_profile_launch_flags, {.when = WriteWhen::IfNotEmpty})
          .field("default_profile_color", &S::default_profile_color, {.when = WriteWhen::IfPresent})
          .build();
  return def;
}

const RecordDef<CustomModel>& RecordSchema<CustomModel>::def() {
  static const auto def = RecordBuilder<CustomModel>("struct CustomModel")
                              .field("id", &CustomModel::id)
                              .field("label", &CustomModel::label, {.when = WriteWhen::IfNotEmpty})
                              .build();
  return def;
}

const RecordDef<ModelVisibility>& RecordSchema<ModelVisibility>::def() {
  static const auto def = RecordBuilder<ModelVisibility>("struct ModelVisibility")
                              .field("selected_only", &ModelVisibility::selected_only, {.when = WriteWhen::IfTrue})
                              .field("visible_ids", &ModelVisibility::visible_ids, {.when = WriteWhen::IfNotEmpty})
                              .build();
  return def;
}

const RecordDef<tool_status::ToolEntry>& RecordSchema<tool_status::ToolEntry>::def() {
  using S = tool_status::ToolEntry;
  static const auto def = RecordBuilder<S>("struct ToolEntry")
                              .field("installed", &S::installed, {.required = true})
                              .field("last_checked", &S::last_checked, {.required = true})
                              .field("resolved_path", &S::resolved_path, {.when = WriteWhen::IfPresent})
                              .field("dismissed", &S::dismissed, {.when = WriteWhen::IfTrue})
                              .build();
  return def;
}

const RecordDef<tool_status::ToolStatusFile>& RecordSchema<tool_status::ToolStatusFile>::def() {
  using S = tool_status::ToolStatusFile;
  static const auto def = RecordBuilder<S>("struct ToolStatusFile")
                              .field("tools", &S::tools)
                              .field("onboarding_completed", &S::onboarding_completed)
                              .build();
  return def;
}

const RecordDef<ProjectConfig>& RecordSchema<ProjectConfig>::def() {
  static const auto def = RecordBuilder<ProjectConfig>("struct ProjectConfig")
                              .field("setup", &ProjectConfig::setup)
                              .field("run", &ProjectConfig::run)
                              .field("pre_cleanup", &ProjectConfig::pre_cleanup)
                              .field("teardown", &ProjectConfig::teardown)
                              .field("post_cleanup", &ProjectConfig::post_cleanup)
                              .build();
  return def;
}

}  // namespace qz_settings::file_format
