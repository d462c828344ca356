#include "qz_db/types.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "util/utf8.h"

namespace qz_db {
namespace {

template <class E, size_t N>
struct StoredNames {
  std::string_view kind_name;
  std::array<std::pair<E, std::string_view>, N> values;

  std::string_view name_of(E value) const {
    for (const auto& [v, name] : values)
      if (v == value) return name;
    return {};
  }
  DbResult<E> parse(std::string_view text) const {
    for (const auto& [v, name] : values)
      if (name == text) return v;
    return db_fail(DbError::invalid_enum_value(kind_name, std::string(text)));
  }
};

constexpr StoredNames<MessageRole, 4> kRoles{
    "MessageRole",
    {{{MessageRole::User, "user"},
      {MessageRole::Assistant, "assistant"},
      {MessageRole::System, "system"},
      {MessageRole::Tool, "tool"}}}};

constexpr StoredNames<ConversationBranchKind, 5> kBranchKinds{
    "ConversationBranchKind",
    {{{ConversationBranchKind::Main, "main"},
      {ConversationBranchKind::Subagent, "subagent"},
      {ConversationBranchKind::Fork, "fork"},
      {ConversationBranchKind::HistoryImport, "history-import"},
      {ConversationBranchKind::Recovered, "recovered"}}}};

constexpr StoredNames<ConversationTurnOrigin, 2> kOrigins{
    "ConversationTurnOrigin",
    {{{ConversationTurnOrigin::User, "user"}, {ConversationTurnOrigin::Assistant, "assistant"}}}};

constexpr StoredNames<ConversationTurnStatus, 4> kStatuses{
    "ConversationTurnStatus",
    {{{ConversationTurnStatus::Streaming, "streaming"},
      {ConversationTurnStatus::Completed, "completed"},
      {ConversationTurnStatus::Cancelled, "cancelled"},
      {ConversationTurnStatus::Errored, "errored"}}}};

constexpr StoredNames<ConversationBindingKind, 5> kBindingKinds{
    "ConversationBindingKind",
    {{{ConversationBindingKind::ProviderSession, "provider_session"},
      {ConversationBindingKind::Thread, "thread"},
      {ConversationBindingKind::LegacySession, "legacy_session"},
      {ConversationBindingKind::HistoryImportSession, "history_import_session"},
      {ConversationBindingKind::ParentProviderSession, "parent_provider_session"}}}};

constexpr StoredNames<ConversationBindingStatus, 4> kBindingStatuses{
    "ConversationBindingStatus",
    {{{ConversationBindingStatus::Live, "live"},
      {ConversationBindingStatus::Stale, "stale"},
      {ConversationBindingStatus::Archived, "archived"},
      {ConversationBindingStatus::Imported, "imported"}}}};

constexpr StoredNames<ConversationMessageSourceKind, 4> kSourceKinds{
    "ConversationMessageSourceKind",
    {{{ConversationMessageSourceKind::ProviderLive, "provider_live"},
      {ConversationMessageSourceKind::ProviderImport, "provider_import"},
      {ConversationMessageSourceKind::SnapshotCache, "snapshot_cache"},
      {ConversationMessageSourceKind::Migration, "migration"}}}};

constexpr StoredNames<ConversationTranscriptItemKind, 12> kItemKinds{
    "ConversationTranscriptItemKind",
    {{{ConversationTranscriptItemKind::UserMessage, "user_message"},
      {ConversationTranscriptItemKind::AssistantText, "assistant_text"},
      {ConversationTranscriptItemKind::AssistantThinking, "assistant_thinking"},
      {ConversationTranscriptItemKind::AssistantBoundary, "assistant_boundary"},
      {ConversationTranscriptItemKind::ToolCall, "tool_call"},
      {ConversationTranscriptItemKind::ToolUpdate, "tool_update"},
      {ConversationTranscriptItemKind::PlanSteps, "plan_steps"},
      {ConversationTranscriptItemKind::PlanProposal, "plan_proposal"},
      {ConversationTranscriptItemKind::UserInputRequest, "user_input_request"},
      {ConversationTranscriptItemKind::UserInputResolved, "user_input_resolved"},
      {ConversationTranscriptItemKind::SystemNotice, "system_notice"},
      {ConversationTranscriptItemKind::FilesChanged, "files_changed"}}}};

constexpr StoredNames<ConversationScopeKind, 4> kScopeKinds{
    "ConversationScopeKind",
    {{{ConversationScopeKind::User, "user"},
      {ConversationScopeKind::Project, "project"},
      {ConversationScopeKind::Worktree, "worktree"},
      {ConversationScopeKind::Branch, "branch"}}}};

}  // namespace

std::string_view to_str(MessageRole value) { return kRoles.name_of(value); }
std::string_view to_str(ConversationBranchKind value) { return kBranchKinds.name_of(value); }
std::string_view to_str(ConversationTurnOrigin value) { return kOrigins.name_of(value); }
std::string_view to_str(ConversationTurnStatus value) { return kStatuses.name_of(value); }
std::string_view to_str(ConversationBindingKind value) { return kBindingKinds.name_of(value); }
std::string_view to_str(ConversationBindingStatus value) { return kBindingStatuses.name_of(value); }
std::string_view to_str(ConversationMessageSourceKind value) { return kSourceKinds.name_of(value); }
std::string_view to_str(ConversationTranscriptItemKind value) { return kItemKinds.name_of(value); }
std::string_view to_str(ConversationScopeKind value) { return kScopeKinds.name_of(value); }

template <> DbResult<MessageRole> parse_stored(std::string_view t) { return kRoles.parse(t); }
template <> DbResult<ConversationBranchKind> parse_stored(std::string_view t) { return kBranchKinds.parse(t); }
template <> DbResult<ConversationTurnOrigin> parse_stored(std::string_view t) { return kOrigins.parse(t); }
template <> DbResult<ConversationTurnStatus> parse_stored(std::string_view t) { return kStatuses.parse(t); }
template <> DbResult<ConversationBindingKind> parse_stored(std::string_view t) { return kBindingKinds.parse(t); }
template <> DbResult<ConversationBindingStatus> parse_stored(std::string_view t) { return kBindingStatuses.parse(t); }
template <> DbResult<ConversationMessageSourceKind> parse_stored(std::string_view t) { return kSourceKinds.parse(t); }
template <> DbResult<ConversationTranscriptItemKind> parse_stored(std::string_view t) { return kItemKinds.parse(t); }
template <> DbResult<ConversationScopeKind> parse_stored(std::string_view t) { return kScopeKinds.parse(t); }

std::optional<std::string> quorvex_metadata_str(const util::Json& metadata, std::string_view key) {
  if (!metadata.is_object()) return std::nullopt;
  auto ours = metadata.find("quorvex");
  if (ours == metadata.end() || !ours->is_object()) return std::nullopt;
  auto value = ours->find(key);
  if (value == ours->end() || !value->is_string()) return std::nullopt;
  std::string_view trimmed = util::utf8::trim_whitespace(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool json_values_equal(const std::optional<util::Json>& a, const std::optional<util::Json>& b) {
  if (!a || !b) return !a && !b;
  // The unordered document type compares objects by content.
  return nlohmann::json(*a) == nlohmann::json(*b);
}

bool ConversationTurnRecord::operator==(const ConversationTurnRecord& o) const {
  return turn_id == o.turn_id && conversation_id == o.conversation_id && sequence_num == o.sequence_num &&
         origin == o.origin && status == o.status && started_at == o.started_at && completed_at == o.completed_at &&
         json_values_equal(metadata, o.metadata);
}

bool ConversationTranscriptItemRecord::operator==(const ConversationTranscriptItemRecord& o) const {
  return item_id == o.item_id && turn_id == o.turn_id && sequence_num == o.sequence_num && kind == o.kind &&
         provider_message_id == o.provider_message_id && provider_tool_call_id == o.provider_tool_call_id &&
         body == o.body && json_values_equal(metadata, o.metadata) && asset_id == o.asset_id;
}

}  // namespace qz_db
