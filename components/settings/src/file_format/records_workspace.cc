// Workspaces: their type with the shared-context data, repositories,
// branch-group selections and colours.
#include "file_format/schemas.h"

namespace qz_settings::file_format {
namespace {

constexpr std::string_view kIndividual = "Individual";
constexpr std::string_view kSharedContext = "SharedContext";

// Reads the tag of a workspace type; true for a shared-context workspace.
util::Result<bool> read_tag(Reader& r) {
  const Token& t = r.peek();
  if (t.kind != TokenKind::String) {
    QZ_TRY(r.value_end());
    return std::unexpected(r.invalid_type(t, "variant identifier"));
  }
  QZ_TRY(r.next());
  std::string_view name = r.text(t);
  if (name == kIndividual) return false;
  if (name == kSharedContext) return true;
  return std::unexpected(
      r.error_at(t, fmt::format("unknown variant `{}`, expected `{}` or `{}`", name, kIndividual, kSharedContext)));
}

util::Result<void> read_type_object(Reader& r, WorkspaceType& out) {
  QZ_TRY(r.value_end());  // the whole object is taken before its tag is looked at
  QZ_TRY(r.next());       // '{'
  std::optional<bool> shared;
  std::vector<std::pair<size_t, size_t>> members;  // key token, value position
  const Token* close = nullptr;
  while (true) {
    size_t key_at = r.position();
    const Token* k = QZ_TRY(r.next());
    if (k->kind == TokenKind::EndObject) {
      close = k;
      break;
    }
    if (r.text(*k) == "type") {
      if (shared) return std::unexpected(r.error_at(*k, "duplicate field `type`"));
      shared = QZ_TRY(read_tag(r));
      continue;
    }
    members.emplace_back(key_at, r.position());
    QZ_TRY(r.skip_value());
  }
  if (!shared) return std::unexpected(r.error_at(*close, "missing field `type`"));
  if (!*shared) {
    out = std::monostate{};
    return {};
  }
  const auto& def = RecordSchema<SharedContextWorkspace>::def();
  SharedContextWorkspace workspace;
  std::bitset<kMaxFields> seen;
  size_t resume = r.position();
  for (auto [key_at, value_at] : members) {
    const Token& k = r.stream().tokens[key_at];
    auto index = def.find(r.text(k));
    if (!index) continue;
    if (seen[*index]) {
      return std::unexpected(r.error_at(k, fmt::format("duplicate field `{}`", def.fields[*index].key)));
    }
    seen[*index] = true;
    Reader value(r.stream(), value_at);
    QZ_TRY(def.fields[*index].read(value, workspace));
  }
  for (size_t i = 0; i < def.fields.size(); ++i) {
    if (!seen[i] && def.fields[i].options.required) {
      return std::unexpected(r.error_at(*close, fmt::format("missing field `{}`", def.fields[i].key)));
    }
  }
  r.seek(resume);
  out = std::move(workspace);
  return {};
}

util::Result<void> read_type_array(Reader& r, WorkspaceType& out) {
  QZ_TRY(r.next());  // '['
  if (r.peek().kind == TokenKind::EndArray) return std::unexpected(r.error_at(r.peek(), "missing field `type`"));
  bool shared = QZ_TRY(read_tag(r));
  const auto& def = RecordSchema<SharedContextWorkspace>::def();
  size_t capacity = shared ? def.fields.size() : 0;
  SharedContextWorkspace workspace;
  size_t given = 0;
  while (r.peek().kind != TokenKind::EndArray) {
    if (given == capacity) {
      size_t extra = given;
      while (r.peek().kind != TokenKind::EndArray) {
        QZ_TRY(r.skip_value());
        ++extra;
      }
      std::string expected = shared ? fmt::format("{} with {}", def.expected, length_text(capacity))
                                     : std::string("unit variant WorkspaceType::Individual");
      return std::unexpected(r.error_at(r.peek(), fmt::format("invalid length {}, expected {}", extra, expected)));
    }
    QZ_TRY(def.fields[given].read(r, workspace));
    ++given;
  }
  const Token* close = QZ_TRY(r.next());
  if (!shared) {
    out = std::monostate{};
    return {};
  }
  for (size_t i = given; i < def.fields.size(); ++i) {
    if (def.fields[i].options.required) return std::unexpected(invalid_length(r, *close, def, i));
  }
  out = std::move(workspace);
  return {};
}

}  // namespace

util::Result<void> Codec<WorkspaceType>::read(Reader& r, WorkspaceType& out) {
  const Token& t = r.peek();
  if (t.kind == TokenKind::BeginObject) return read_type_object(r, out);
  if (t.kind == TokenKind::BeginArray) return read_type_array(r, out);
  QZ_TRY(r.value_end());
  return std::unexpected(r.invalid_type(t, "internally tagged enum WorkspaceType"));
}

util::Result<void> Codec<WorkspaceType>::write(Writer& w, const WorkspaceType& value) {
  w.begin_object();
  w.key("type");
  if (const auto* shared = std::get_if<SharedContextWorkspace>(&value)) {
    w.string(kSharedContext);
    QZ_TRY(write_record_fields(RecordSchema<SharedContextWorkspace>::def(), w, *shared));
  } else {
    w.string(kIndividual);
  }
  w.end_object();
  return {};
}

const RecordDef<SharedRepo>& RecordSchema<SharedRepo>::def() {
  static const auto def = RecordBuilder<SharedRepo>("struct SharedRepo")
                              .field("name", &SharedRepo::name, {.required = true})
                              .field("repo_path", &SharedRepo::repo_path, {.required = true})
                              .build();
  return def;
}

const RecordDef<SharedParentRunConfig>& RecordSchema<SharedParentRunConfig>::def() {
  static const auto def =
      RecordBuilder<SharedParentRunConfig>("struct SharedParentRunConfig")
          .field("selected_children", &SharedParentRunConfig::selected_children, {.when = WriteWhen::IfNotEmpty})
          .build();
  return def;
}

const RecordDef<SharedContextWorkspace>& RecordSchema<SharedContextWorkspace>::def() {
  using S = SharedContextWorkspace;
  static const auto def =
      RecordBuilder<S>("struct variant WorkspaceType::SharedContext")
          .field("repos", &S::repos, {.required = true})
          .field("parent_run_configs", &S::parent_run_configs, {.when = WriteWhen::IfNotEmpty})
          .field<SetupDepthCodec>("ai_setup_depth", &S::ai_setup_depth)
          .build();
  return def;
}

const RecordDef<AccentColor>& RecordSchema<AccentColor>::def() {
  static const auto def = RecordBuilder<AccentColor>("struct AccentColor")
                              .field("hue", &AccentColor::hue, {.required = true})
                              .field("saturation", &AccentColor::saturation, {.required = true})
                              .field("brightness", &AccentColor::brightness, {.required = true})
                              .field("prominence", &AccentColor::prominence)
                              .build();
  return def;
}

const RecordDef<ChromeColor>& RecordSchema<ChromeColor>::def() {
  static const auto def = RecordBuilder<ChromeColor>("struct ChromeColor")
                              .field("hue", &ChromeColor::hue, {.required = true})
                              .field("saturation", &ChromeColor::saturation, {.required = true})
                              .field("brightness", &ChromeColor::brightness, {.required = true})
                              .field("intensity", &ChromeColor::intensity, {.required = true})
                              .field("alpha", &ChromeColor::alpha)
                              .field("appearance", &ChromeColor::appearance, {.when = WriteWhen::IfPresent})
                              .build();
  return def;
}

const RecordDef<Workspace>& RecordSchema<Workspace>::def() {
  using S = Workspace;
  static const auto def =
      RecordBuilder<S>("struct Workspace")
          .field("id", &S::id, {.required = true})
          .field("name", &S::name, {.required = true})
          .field("project_ids", &S::project_ids, {.required = true})
          .field("workspace_type", &S::workspace_type)
          .field("right_panel_layout_mode", &S::right_panel_layout_mode)
          .field("left_sidebar_width", &S::left_sidebar_width, {.when = WriteWhen::Never})
          .field("left_sidebar_hidden", &S::left_sidebar_hidden, {.when = WriteWhen::Never})
          .field("right_panel_width", &S::right_panel_width, {.when = WriteWhen::Never})
          .field("right_panel_hidden", &S::right_panel_hidden, {.when = WriteWhen::Never})
          .field("stacked_shell_weight", &S::stacked_shell_weight)
          .field("ai_tier", &S::ai_tier)
          .field("bottom_terminal_weight", &S::bottom_terminal_weight)
          .field("bottom_terminal_collapsed", &S::bottom_terminal_collapsed)
          .field("provider_profile_overrides", &S::provider_profile_overrides, {.when = WriteWhen::IfNotEmpty})
          .field("shell_tab_custom_titles", &S::shell_tab_custom_titles,
                 {.write_if = [](const S& w) {
                   return std::any_of(w.shell_tab_custom_titles.begin(), w.shell_tab_custom_titles.end(),
                                      [](const auto& title) { return title.has_value(); });
                 }})
          .field("chrome_color_light", &S::chrome_color_light, {.when = WriteWhen::IfPresent})
          .field("chrome_color_dark", &S::chrome_color_dark, {.when = WriteWhen::IfPresent})
          .field("accent_color_light", &S::accent_color_light, {.when = WriteWhen::IfPresent})
          .field("accent_color_dark", &S::accent_color_dark, {.when = WriteWhen::IfPresent})
          .field("accent_style_light", &S::accent_style_light)
          .field("accent_style_dark", &S::accent_style_dark)
          .field("highlight_color_light", &S::highlight_color_light, {.when = WriteWhen::IfPresent})
          .field("highlight_color_dark", &S::highlight_color_dark, {.when = WriteWhen::IfPresent})
          .build();
  return def;
}

}  // namespace qz_settings::file_format
