#pragma once
// Values the knowledge database stores as text, and the records its queries
// fill.
//
// Each stored kind has exact lower-case strings; parsing compares them byte
// for byte (no trimming, no case folding) and fails with `InvalidEnumValue`
// naming the kind. Records are plain values owned by the caller; optional
// JSON columns are `std::optional<util::Json>` (absent = SQL NULL).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz_db/error.h"
#include "util/json.h"

namespace qz_db {

enum class MessageRole { User, Assistant, System, Tool };
enum class ConversationBranchKind { Main, Subagent, Fork, HistoryImport, Recovered };
enum class ConversationTurnOrigin { User, Assistant };
enum class ConversationTurnStatus { Streaming, Completed, Cancelled, Errored };
enum class ConversationBindingKind { ProviderSession, Thread, LegacySession, HistoryImportSession, ParentProviderSession };
enum class ConversationBindingStatus { Live, Stale, Archived, Imported };
enum class ConversationMessageSourceKind { ProviderLive, ProviderImport, SnapshotCache, Migration };
enum class ConversationTranscriptItemKind {
  UserMessage,
  AssistantText,
  AssistantThinking,
  AssistantBoundary,
  ToolCall,
  ToolUpdate,
  PlanSteps,
  PlanProposal,
  UserInputRequest,
  UserInputResolved,
  SystemNotice,
  FilesChanged,
};
// The scope under which conversation aliases are filed.
enum class ConversationScopeKind { User, Project, Worktree, Branch };

// The stored string of each value.
std::string_view to_str(MessageRole value);
std::string_view to_str(ConversationBranchKind value);
std::string_view to_str(ConversationTurnOrigin value);
std::string_view to_str(ConversationTurnStatus value);
std::string_view to_str(ConversationBindingKind value);
std::string_view to_str(ConversationBindingStatus value);
std::string_view to_str(ConversationMessageSourceKind value);
std::string_view to_str(ConversationTranscriptItemKind value);
std::string_view to_str(ConversationScopeKind value);

// Parsing from the stored string; `InvalidEnumValue` otherwise.
template <class E>
DbResult<E> parse_stored(std::string_view text);

template <> DbResult<MessageRole> parse_stored(std::string_view text);
template <> DbResult<ConversationBranchKind> parse_stored(std::string_view text);
template <> DbResult<ConversationTurnOrigin> parse_stored(std::string_view text);
template <> DbResult<ConversationTurnStatus> parse_stored(std::string_view text);
template <> DbResult<ConversationBindingKind> parse_stored(std::string_view text);
template <> DbResult<ConversationBindingStatus> parse_stored(std::string_view text);
template <> DbResult<ConversationMessageSourceKind> parse_stored(std::string_view text);
template <> DbResult<ConversationTranscriptItemKind> parse_stored(std::string_view text);
template <> DbResult<ConversationScopeKind> parse_stored(std::string_view text);

// The application's own metadata entry `quorvex.<key>` of a conversation, when
// it is a string that is not blank; trimmed of Unicode white space.
std::optional<std::string> quorvex_metadata_str(const util::Json& metadata, std::string_view key);

// Equality of optional JSON columns: absent equals only absent; objects
// compare by content, whatever the order of their members.
bool json_values_equal(const std::optional<util::Json>& a, const std::optional<util::Json>& b);

struct CanonicalConversationRecord {
  std::string conversation_id;
  std::string root_conversation_id;
  std::optional<std::string> parent_conversation_id;
  std::string provider_key;
  ConversationBranchKind branch_kind = ConversationBranchKind::Main;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<util::Json> metadata;
};

struct ConversationBindingRecord {
  std::string conversation_id;
  std::string provider_key;
  ConversationBindingKind binding_kind = ConversationBindingKind::ProviderSession;
  std::string binding_value;
  ConversationBindingStatus status = ConversationBindingStatus::Live;
  int64_t created_at = 0;
  int64_t updated_at = 0;

  bool operator==(const ConversationBindingRecord&) const = default;
};

struct ConversationMessageRecord {
  std::string message_id;
  std::string conversation_id;
  int32_t sequence_num = 0;
  MessageRole role = MessageRole::User;
  std::string content;
  ConversationMessageSourceKind source_kind = ConversationMessageSourceKind::ProviderLive;
  std::optional<std::string> source_message_key;
  int64_t created_at = 0;
  std::optional<util::Json> metadata;
};

struct ConversationTurnRecord {
  std::string turn_id;
  std::string conversation_id;
  int32_t sequence_num = 0;
  ConversationTurnOrigin origin = ConversationTurnOrigin::User;
  ConversationTurnStatus status = ConversationTurnStatus::Completed;
  std::optional<int64_t> started_at;
  std::optional<int64_t> completed_at;
  std::optional<util::Json> metadata;

  // All eight fields; metadata compared as JSON values.
  bool operator==(const ConversationTurnRecord& other) const;
};

struct ConversationTranscriptItemRecord {
  std::string item_id;
  std::string turn_id;
  int32_t sequence_num = 0;
  ConversationTranscriptItemKind kind = ConversationTranscriptItemKind::UserMessage;
  std::optional<std::string> provider_message_id;
  std::optional<std::string> provider_tool_call_id;
  std::optional<std::string> body;
  std::optional<util::Json> metadata;
  std::optional<std::string> asset_id;

  // All nine fields; metadata compared as JSON values.
  bool operator==(const ConversationTranscriptItemRecord& other) const;
};

struct ConversationAssetRecord {
  std::string asset_id;
  std::string conversation_id;
  std::string kind;
  std::optional<std::string> mime_type;
  std::optional<std::string> file_name;
  int64_t byte_len = 0;
  std::string content_hash;
  std::string bytes;  // raw bytes, stored as a BLOB
  int64_t created_at = 0;

  bool operator==(const ConversationAssetRecord&) const = default;
};

struct ConversationTranscript {
  std::vector<ConversationTurnRecord> turns;
  std::vector<ConversationTranscriptItemRecord> items;
};

struct ConversationStateCacheRecord {
  std::string conversation_id;
  std::optional<std::string> cached_title;
  std::optional<std::string> preview_text;
  std::optional<std::string> first_paint_messages_json;
  std::optional<std::string> last_resume_provider_session_id;
  std::optional<std::string> last_seen_model_id;
  int64_t updated_at = 0;

  bool operator==(const ConversationStateCacheRecord&) const = default;
};

struct ConversationCatalogRow {
  std::string conversation_id;
  std::string provider_key;
  std::string root_conversation_id;
  std::optional<std::string> parent_conversation_id;
  std::optional<std::string> cached_title;
  std::optional<std::string> preview_text;
  uint64_t message_count = 0;
  int64_t updated_at = 0;
};

struct EmptyConversationPruneReport {
  uint64_t candidate_count = 0;
  uint64_t deleted_count = 0;
  bool operator==(const EmptyConversationPruneReport&) const = default;
};

struct DatabaseStorageStats {
  uint64_t page_size = 0;
  uint64_t page_count = 0;
  uint64_t freelist_count = 0;
  uint64_t conversation_count = 0;
  uint64_t conversation_message_count = 0;
  uint64_t conversation_alias_count = 0;
  uint64_t empty_conversation_count = 0;
  uint64_t trimmable_view_state_count = 0;
  uint64_t trimmable_view_state_bytes = 0;
};

// A conversation seen without its lineage columns (the chat layer's view).
struct ConversationRecord {
  std::string conversation_id;
  std::string provider_key;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<util::Json> metadata;
};

struct ConversationAlias {
  std::string conversation_id;
  std::string provider_key;
  ConversationScopeKind scope_kind = ConversationScopeKind::Worktree;
  std::string scope_ref;
  std::string alias_value;
  int64_t created_at = 0;
  int64_t updated_at = 0;
};

struct ConversationViewStatePruneReport {
  uint64_t scanned = 0;
  uint64_t updated = 0;
  uint64_t bytes_freed = 0;
  bool operator==(const ConversationViewStatePruneReport&) const = default;
};

}  // namespace qz_db
