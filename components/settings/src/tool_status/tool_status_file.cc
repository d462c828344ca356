// ~/.quorvex/tool-status.json, the agent-program detection cache.
#include "file_format/schemas.h"
#include "settings/runtime_paths.h"
#include "settings/tool_status.h"
#include "util/fs.h"
#include "util/log.h"

namespace qz_settings::tool_status {
namespace {

using file_format::Codec;
using file_format::Reader;
using file_format::TokenKind;

// Reads the `tools` map entry by entry, leaving out the entries that do not read.
util::Result<void> read_tools_leniently(Reader& r, std::map<std::string, ToolEntry>& out) {
  return file_format::read_members(r, "a map", [&](const file_format::Token&, std::string_view key) -> util::Result<void> {
    size_t end = QZ_TRY(r.value_end());
    Reader attempt = r;
    ToolEntry entry;
    if (Codec<ToolEntry>::read(attempt, entry)) out.insert_or_assign(std::string(key), std::move(entry));
    r.seek(end);
    return {};
  });
}

}  // namespace

std::optional<std::filesystem::path> tool_status_path() {
  auto dir = runtime_quorvex_dir();
  if (!dir) return std::nullopt;
  return *dir / "tool-status.json";
}

ToolStatusFile parse_tool_status(std::string_view text) {
  file_format::TokenStream tokens = file_format::tokenize(text);
  if (tokens.tokens.back().kind == TokenKind::SyntaxError) return {};
  Reader r(tokens);
  ToolStatusFile out;
  if (r.peek().kind != TokenKind::BeginObject) {
    auto whole = file_format::read_document<ToolStatusFile>(text);
    return whole ? std::move(*whole) : ToolStatusFile{};
  }
  auto walked = file_format::read_members(r, "a map", [&](const file_format::Token&, std::string_view key) -> util::Result<void> {
    if (key == "tools" && r.peek().kind == TokenKind::BeginObject) return read_tools_leniently(r, out.tools);
    if (key == "onboarding_completed") {
      size_t end = QZ_TRY(r.value_end());
      Reader attempt = r;
      bool completed = false;
      if (Codec<bool>::read(attempt, completed)) out.onboarding_completed = completed;
      r.seek(end);
      return {};
    }
    return r.skip_value();
  });
  return walked ? out : ToolStatusFile{};
}

ToolStatusFile load_tool_status() {
  auto path = tool_status_path();
  if (!path) return {};
  auto text = util::fs::read_to_string(*path);
  if (!text) return {};
  return parse_tool_status(*text);
}

void save_tool_status(const ToolStatusFile& status) {
  auto path = tool_status_path();
  if (!path) return;
  auto saved = [&]() -> util::Result<void> {
    QZ_TRY(util::fs::create_dirs(path->parent_path(), util::fs::kPrivateDirMode));
    std::string text = QZ_TRY(file_format::write_document(status));
    return util::fs::write_atomic(*path, text, {.mode = util::fs::kPrivateMode});
  }();
  if (!saved) QZ_WARN("failed to save {}: {}", path->string(), saved.error());
}

}  // namespace qz_settings::tool_status
