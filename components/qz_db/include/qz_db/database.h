#pragma once
// The knowledge database: one SQLite connection in write-ahead-log mode with
// foreign keys enforced, plus whether vector storage is available.
//
// A `Database` is created and used only on the database thread ("qz-db"),
// inside jobs submitted through `DatabaseHandle` (handle.h); it is never
// shared and needs no lock. `open` creates or upgrades the file to the
// current schema (ten migrations), repairs and verifies its shape and
// back-fills durable transcripts from legacy view state.
//
// Methods that change several rows do so in one transaction; every value
// reaches SQLite as a bound parameter.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "qz_db/error.h"
#include "qz_db/types.h"

struct sqlite3;

namespace qz_db {

// Width of the stored embedding vectors.
inline constexpr size_t kEmbeddingDimensions = 384;
// Conversations the legacy back-fill examines per open.
inline constexpr uint64_t kOpenBackfillLimit = 250;

struct DatabaseOptions {
  // The sqlite-vec loadable extension: a file path or a bare name that the
  // dynamic loader searches for; empty: none. Unset: `default_vec_extension()`.
  std::optional<std::string> vec_extension;
};

// `QZ_SQLITE_VEC_PATH` when set and not empty, else "vec0" (found through
// the library search path).
std::string default_vec_extension();

class Database {
 public:
  static DbResult<Database> open(const std::filesystem::path& path, const DatabaseOptions& options = {});

  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  sqlite3* connection() const { return conn_; }
  bool vec_available() const { return vec_available_; }

  // --- Schema checks and repairs ---
  DbResult<std::set<std::string>> table_columns(std::string_view table);
  DbResult<void> require_table_columns(std::string_view table, const std::set<std::string>& columns,
                                       std::span<const std::string_view> required);
  DbResult<void> require_index_columns(std::string_view index, std::span<const std::string_view> expected);
  DbResult<void> repair_canonical_runtime_schema_compat();
  DbResult<void> ensure_conversation_transcript_shape();
  DbResult<void> ensure_conversation_transcript_state_shape();

  // --- Canonical conversations and bindings ---
  DbResult<void> upsert_canonical_conversation(const CanonicalConversationRecord& record);
  DbResult<std::optional<CanonicalConversationRecord>> get_canonical_conversation(std::string_view conversation_id);
  DbResult<std::optional<CanonicalConversationRecord>> resolve_conversation_by_binding(
      std::string_view provider_key, ConversationBindingKind kind, std::string_view binding_value);
  DbResult<void> upsert_conversation_binding(const ConversationBindingRecord& record);
  DbResult<std::vector<ConversationBindingRecord>> list_conversation_bindings(std::string_view conversation_id);
  DbResult<std::vector<CanonicalConversationRecord>> list_canonical_conversations_by_scope(
      ConversationScopeKind scope_kind, std::string_view scope_ref, int64_t limit);

  // --- Flat messages and turns ---
  DbResult<bool> has_conversation_messages(std::string_view conversation_id);
  DbResult<std::vector<ConversationMessageRecord>> load_conversation_messages(std::string_view conversation_id);
  DbResult<void> replace_conversation_messages(std::string_view conversation_id,
                                               std::span<const ConversationMessageRecord> messages);
  DbResult<std::unordered_map<std::string, ConversationTurnRecord>> existing_conversation_turns(
      std::string_view conversation_id);
  DbResult<void> diff_apply_conversation_turns(std::string_view conversation_id,
                                               std::span<const ConversationTurnRecord> incoming,
                                               const std::unordered_map<std::string, ConversationTurnRecord>& existing);

  // --- Transcript snapshots and assets ---
  // Without a generation number; refused (false) once a numbered snapshot
  // of the conversation is stored.
  DbResult<bool> replace_conversation_transcript_snapshot(std::string_view conversation_id,
                                                          std::span<const ConversationTurnRecord> turns,
                                                          std::span<const ConversationTranscriptItemRecord> items);
  // false: skipped because the stored snapshot is not older.
  DbResult<bool> replace_conversation_transcript_snapshot_impl(
      std::string_view conversation_id, std::span<const ConversationTurnRecord> turns,
      std::span<const ConversationTranscriptItemRecord> items, std::optional<int64_t> expected_generation,
      std::span<const ConversationAssetRecord> assets);
  DbResult<ConversationTranscript> load_conversation_transcript(std::string_view conversation_id);
  DbResult<bool> has_conversation_transcript_content(std::string_view conversation_id);
  DbResult<std::optional<ConversationAssetRecord>> load_conversation_asset_for_transcript_item(
      std::string_view conversation_id, std::string_view item_id, std::string_view asset_id);
  DbResult<std::unordered_map<std::string, ConversationTranscriptItemRecord>> existing_conversation_transcript_items(
      std::string_view conversation_id);
  DbResult<void> diff_apply_conversation_transcript_items(
      std::span<const ConversationTranscriptItemRecord> incoming,
      const std::unordered_map<std::string, ConversationTranscriptItemRecord>& existing);
  DbResult<void> delete_stale_conversation_assets(std::string_view conversation_id,
                                                  const std::unordered_set<std::string>& keep);

  // --- State cache, catalogue and statistics ---
  DbResult<std::optional<ConversationStateCacheRecord>> get_conversation_state_cache(std::string_view conversation_id);
  DbResult<void> upsert_conversation_state_cache(const ConversationStateCacheRecord& record);
  DbResult<std::vector<ConversationCatalogRow>> list_conversation_catalog_by_scope_with_message_filter(
      ConversationScopeKind scope_kind, std::string_view scope_ref, bool include_nested_scopes, int64_t limit,
      bool content_only);
  // Newest conversations first, so a backlog of old ones cannot hide them.
  DbResult<std::vector<std::string>> list_conversations_with_unembedded_transcript_items(int64_t limit);
  DbResult<EmptyConversationPruneReport> prune_legacy_empty_conversation_shells(
      const std::unordered_set<std::string>& protected_ids, uint64_t limit);
  DbResult<DatabaseStorageStats> storage_stats();

  // --- Chat conversations and aliases ---
  DbResult<std::optional<ConversationRecord>> get_conversation(std::string_view conversation_id);
  DbResult<void> upsert_conversation(const ConversationRecord& record);
  DbResult<void> delete_conversation(std::string_view conversation_id);
  DbResult<void> attach_conversation_scope(std::string_view conversation_id, std::string_view provider_key,
                                           ConversationScopeKind scope_kind, std::string_view scope_ref, int64_t now);
  DbResult<void> upsert_conversation_alias(const ConversationAlias& alias);
  DbResult<std::optional<ConversationRecord>> resolve_conversation_by_alias(std::string_view provider_key,
                                                                            ConversationScopeKind scope_kind,
                                                                            std::string_view scope_ref,
                                                                            std::string_view alias_value);

  // --- Embeddings ---
  DbResult<bool> has_embedding(std::string_view ref_type, std::string_view ref_id);
  DbResult<int64_t> insert_embedding(std::optional<std::span<const float>> vector, std::string_view ref_type,
                                     std::string_view ref_id, const std::optional<std::string>& chunk_text,
                                     const std::optional<std::string>& context_header, std::string_view model_id);
  // Joins the transaction open on the connection, if any.
  DbResult<uint64_t> delete_conversation_message_embeddings_by_ref_ids(std::span<const std::string> ref_ids);
  DbResult<uint64_t> delete_orphaned_conversation_message_embeddings();

  // --- Legacy view-state repair ---
  DbResult<uint64_t> backfill_durable_transcripts_from_legacy_view_state(uint64_t limit);
  DbResult<ConversationViewStatePruneReport> prune_conversation_view_state_snapshots(uint64_t limit);

  // --- Command palette history ---
  DbResult<void> write_command_invocation(std::string_view command, std::string_view query);
  DbResult<std::vector<std::string>> list_recent_queries();
  DbResult<std::unordered_map<std::string, uint64_t>> list_command_hit_counts();

 private:
  Database(sqlite3* conn, bool vec_available) : conn_(conn), vec_available_(vec_available) {}

  sqlite3* conn_ = nullptr;
  bool vec_available_ = false;
};

// Reads an optional JSON column: NULL is absent, other text must be one JSON
// document (the empty string is a `Serialization` error).
DbResult<std::optional<util::Json>> metadata_from_json(const std::optional<std::string>& text);
// The compact text written for an optional JSON value (absent: NULL).
std::optional<std::string> metadata_to_json(const std::optional<util::Json>& value);

// Row writers shared by the snapshot replacement and the legacy repair. A
// turn or item id that belongs to another conversation is refused.
DbResult<void> insert_or_update_turn(sqlite3* conn, const ConversationTurnRecord& turn);
DbResult<void> insert_or_update_transcript_item(sqlite3* conn, const ConversationTranscriptItemRecord& item);
DbResult<void> insert_or_update_conversation_asset(sqlite3* conn, const ConversationAssetRecord& asset);

}  // namespace qz_db
