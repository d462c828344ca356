#pragma once
// The key-by-key layout of every record of the settings document (defined
// in the records_*.cc files), and the codecs of the values that need their
// own reading rules.

#include "file_format/record.h"
#include "settings/app_settings.h"
#include "settings/repo_config.h"
#include "settings/tool_status.h"

namespace qz_settings::file_format {

#define QZ_SETTINGS_RECORD(Type) \
  template <>                    \
  struct RecordSchema<Type> {    \
    static const RecordDef<Type>& def(); \
  }

QZ_SETTINGS_RECORD(AppSettings);
QZ_SETTINGS_RECORD(ProviderModelChoice);
QZ_SETTINGS_RECORD(ProviderModelOverrides);
QZ_SETTINGS_RECORD(AiRoutingDefaults);
QZ_SETTINGS_RECORD(AiRoutingSelector);
QZ_SETTINGS_RECORD(AiRoutingOverride);
QZ_SETTINGS_RECORD(AiRoutingTierOverrides);
QZ_SETTINGS_RECORD(AiRoutingSettings);
QZ_SETTINGS_RECORD(AiExecutionSettings);
QZ_SETTINGS_RECORD(AiExecutionTierOverrides);
QZ_SETTINGS_RECORD(ActionPromptDispatchSettings);
QZ_SETTINGS_RECORD(ActionPromptDispatchTierOverrides);
QZ_SETTINGS_RECORD(ExperimentalSettings);
QZ_SETTINGS_RECORD(PromptTemplate);
QZ_SETTINGS_RECORD(PromptTierOverrides);
QZ_SETTINGS_RECORD(ProviderTierOverrides);
QZ_SETTINGS_RECORD(CustomCommandTemplate);
QZ_SETTINGS_RECORD(AiTierSettings);
QZ_SETTINGS_RECORD(ToolPreset);
QZ_SETTINGS_RECORD(ProviderProfile);
QZ_SETTINGS_RECORD(ProviderProfileSettings);
QZ_SETTINGS_RECORD(CustomModel);
QZ_SETTINGS_RECORD(ModelVisibility);
QZ_SETTINGS_RECORD(ProjectAvatarReference);
QZ_SETTINGS_RECORD(WorktreeUsageStats);
QZ_SETTINGS_RECORD(WorktreeFeatureLabel);
QZ_SETTINGS_RECORD(ProjectUiState);
QZ_SETTINGS_RECORD(ProjectSettings);
QZ_SETTINGS_RECORD(Project);
QZ_SETTINGS_RECORD(PinnedWorktreeOrderEntry);
QZ_SETTINGS_RECORD(SharedRepo);
QZ_SETTINGS_RECORD(SharedParentRunConfig);
QZ_SETTINGS_RECORD(SharedContextWorkspace);
QZ_SETTINGS_RECORD(AccentColor);
QZ_SETTINGS_RECORD(ChromeColor);
QZ_SETTINGS_RECORD(Workspace);
QZ_SETTINGS_RECORD(WindowBoundsSettings);
QZ_SETTINGS_RECORD(NotificationSoundSettings);
QZ_SETTINGS_RECORD(PaletteSettings);
QZ_SETTINGS_RECORD(TelemetrySettings);
QZ_SETTINGS_RECORD(ReviewSubmitPref);
QZ_SETTINGS_RECORD(ProjectConfig);
QZ_SETTINGS_RECORD(tool_status::ToolEntry);
QZ_SETTINGS_RECORD(tool_status::ToolStatusFile);

#undef QZ_SETTINGS_RECORD

// Values with reading rules of their own.
template <>
struct Codec<SidebarWorktreeLimit> {
  static util::Result<void> read(Reader& r, SidebarWorktreeLimit& out);
  static util::Result<void> write(Writer& w, const SidebarWorktreeLimit& value);
};

template <>
struct Codec<ProviderProfileSelection> {
  static util::Result<void> read(Reader& r, ProviderProfileSelection& out);
  static util::Result<void> write(Writer& w, const ProviderProfileSelection& value);
};

template <>
struct Codec<WorkspaceType> {
  static util::Result<void> read(Reader& r, WorkspaceType& out);
  static util::Result<void> write(Writer& w, const WorkspaceType& value);
};

// Any text but "bottom", "left" and "right" reads as top.
struct TabPlacementCodec {
  static util::Result<void> read(Reader& r, WorkspaceTabPlacement& out);
  static util::Result<void> write(Writer& w, WorkspaceTabPlacement value);
};

// Values outside 140 to 400 read as 196.
struct RailWidthCodec {
  static util::Result<void> read(Reader& r, float& out);
  static util::Result<void> write(Writer& w, float value);
};

// Preset keys, canonicalised; blank flags and unknown keys are dropped.
struct LaunchFlagsCodec {
  static util::Result<void> read(Reader& r, EnumMap<AiProvider, std::string>& out);
  static util::Result<void> write(Writer& w, const EnumMap<AiProvider, std::string>& value);
};

// A setup depth, also taking `{"Quick": {}}`.
struct SetupDepthCodec {
  static util::Result<void> read(Reader& r, AiSetupDepth& out) { return read_enum(r, out, true); }
  static util::Result<void> write(Writer& w, AiSetupDepth value) { return Codec<AiSetupDepth>::write(w, value); }
};

// The whole text as one record, nothing but white space after it.
template <class R>
util::Result<R> read_document(std::string_view text) {
  TokenStream tokens = tokenize(text);
  Reader reader(tokens);
  R out{};
  QZ_TRY(Codec<R>::read(reader, out));
  if (reader.position() < tokens.tokens.size()) {
    const Token& rest = reader.peek();
    if (rest.kind == TokenKind::SyntaxError) return std::unexpected(reader.error_at(rest, reader.text(rest)));
  }
  return out;
}

template <class R>
util::Result<std::string> write_document(const R& value) {
  Writer writer;
  QZ_TRY(Codec<R>::write(writer, value));
  return writer.take();
}

}  // namespace qz_settings::file_format
