// Idempotent repairs of older file shapes and the checks of the columns and
// indexes the queries rely on. Table and index names reach SQLite only as
// bound parameters of the pragma table functions.

#include <array>
#include <string>

#include "qz_db/database.h"
#include "schema/migrations.h"
#include "sqlite.h"

namespace qz_db {
namespace {

constexpr const char* kCanonicalBaseTables = R"sql(
CREATE TABLE IF NOT EXISTS conversations (
  conversation_id TEXT PRIMARY KEY,
  provider_key TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  metadata TEXT,
  root_conversation_id TEXT,
  parent_conversation_id TEXT,
  branch_kind TEXT
);
CREATE TABLE IF NOT EXISTS conversation_aliases (
  conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  provider_key TEXT NOT NULL,
  scope_kind TEXT NOT NULL,
  scope_ref TEXT NOT NULL,
  alias_value TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (provider_key, scope_kind, scope_ref, alias_value)
);
CREATE INDEX IF NOT EXISTS idx_conversations_provider_updated_desc ON conversations(provider_key, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_conversation_aliases_conversation_updated
  ON conversation_aliases(conversation_id, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_conversation_aliases_lookup
  ON conversation_aliases(provider_key, scope_kind, scope_ref, alias_value, updated_at DESC);
)sql";

constexpr const char* kCanonicalRuntimeTables = R"sql(
UPDATE conversations SET root_conversation_id = conversation_id
  WHERE root_conversation_id IS NULL OR trim(root_conversation_id) = '';
UPDATE conversations SET branch_kind = 'main' WHERE branch_kind IS NULL OR trim(branch_kind) = '';
CREATE INDEX IF NOT EXISTS idx_conversations_root_updated_desc ON conversations(root_conversation_id, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_conversations_parent_updated_desc
  ON conversations(parent_conversation_id, updated_at DESC);
CREATE TABLE IF NOT EXISTS conversation_bindings (
  conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  provider_key TEXT NOT NULL,
  binding_kind TEXT NOT NULL,
  binding_value TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (provider_key, binding_kind, binding_value)
);
CREATE INDEX IF NOT EXISTS idx_conversation_bindings_conversation_updated
  ON conversation_bindings(conversation_id, updated_at DESC);
CREATE TABLE IF NOT EXISTS conversation_messages (
  message_id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  sequence_num INTEGER NOT NULL,
  role TEXT NOT NULL,
  content TEXT NOT NULL,
  source_kind TEXT NOT NULL,
  source_message_key TEXT,
  created_at INTEGER NOT NULL,
  metadata TEXT,
  UNIQUE (conversation_id, sequence_num)
);
CREATE INDEX IF NOT EXISTS idx_conversation_messages_created_at_desc ON conversation_messages(created_at DESC);
CREATE TABLE IF NOT EXISTS conversation_state_cache (
  conversation_id TEXT PRIMARY KEY REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  cached_title TEXT,
  preview_text TEXT,
  first_paint_messages_json TEXT,
  last_resume_provider_session_id TEXT,
  last_seen_model_id TEXT,
  updated_at INTEGER NOT NULL
);
)sql";

// Keeps one row per conversation, with the largest generation and the
// largest time (taken independently; NULL counts as 0).
constexpr const char* kRebuildTranscriptState = R"sql(
CREATE TABLE conversation_transcript_state_repair (
  conversation_id TEXT PRIMARY KEY REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  generation INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
INSERT INTO conversation_transcript_state_repair (conversation_id, generation, updated_at)
  SELECT conversation_id, MAX(COALESCE(generation, 0)), MAX(COALESCE(updated_at, 0))
  FROM conversation_transcript_state
  WHERE conversation_id IS NOT NULL
  GROUP BY conversation_id;
DROP TABLE conversation_transcript_state;
ALTER TABLE conversation_transcript_state_repair RENAME TO conversation_transcript_state;
CREATE INDEX IF NOT EXISTS idx_conversation_transcript_state_updated
  ON conversation_transcript_state(updated_at);
)sql";

DbResult<std::vector<std::string>> index_columns(sqlite3* conn, std::string_view index) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn, "SELECT name FROM pragma_index_info(?1)"));
  stmt.bind(1, index);
  std::vector<std::string> columns;
  while (QZ_TRY(stmt.step())) columns.push_back(stmt.text(0));
  return columns;
}

std::string joined(std::span<const std::string_view> names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

DbResult<std::set<std::string>> Database::table_columns(std::string_view table) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, "SELECT name FROM pragma_table_info(?1)"));
  stmt.bind(1, table);
  std::set<std::string> columns;
  while (QZ_TRY(stmt.step())) columns.insert(stmt.text(0));
  return columns;
}

DbResult<void> Database::require_table_columns(std::string_view table, const std::set<std::string>& columns,
                                               std::span<const std::string_view> required) {
  for (std::string_view name : required) {
    if (!columns.contains(std::string(name)))
      return db_fail(DbError::not_found(fmt::format("required column {}.{}", table, name)));
  }
  return {};
}

DbResult<void> Database::require_index_columns(std::string_view index, std::span<const std::string_view> expected) {
  auto actual = QZ_TRY(index_columns(conn_, index));
  bool same = actual.size() == expected.size();
  for (size_t i = 0; same && i < actual.size(); ++i) same = actual[i] == expected[i];
  if (!same) return db_fail(DbError::not_found(fmt::format("required index {}({})", index, joined(expected))));
  return {};
}

DbResult<void> Database::repair_canonical_runtime_schema_compat() {
  QZ_TRY(sqlite::exec_batch(conn_, kCanonicalBaseTables));
  auto columns = QZ_TRY(table_columns("conversations"));
  static constexpr std::array<std::pair<std::string_view, const char*>, 3> kLineage = {{
      {"root_conversation_id", "ALTER TABLE conversations ADD COLUMN root_conversation_id TEXT;"},
      {"parent_conversation_id", "ALTER TABLE conversations ADD COLUMN parent_conversation_id TEXT;"},
      {"branch_kind", "ALTER TABLE conversations ADD COLUMN branch_kind TEXT;"},
  }};
  for (const auto& [name, sql] : kLineage)
    if (!columns.contains(std::string(name))) QZ_TRY(sqlite::exec_batch(conn_, sql));
  return sqlite::exec_batch(conn_, kCanonicalRuntimeTables);
}

DbResult<void> Database::ensure_conversation_transcript_shape() {
  QZ_TRY(sqlite::exec_batch(conn_, schema::migrations()[8].sql));
  auto turns = QZ_TRY(table_columns("conversation_turns"));
  auto items = QZ_TRY(table_columns("conversation_transcript_items"));
  auto assets = QZ_TRY(table_columns("conversation_assets"));
  if (!items.contains("asset_id")) {
    QZ_TRY(sqlite::exec_batch(conn_, "ALTER TABLE conversation_transcript_items ADD COLUMN asset_id TEXT;"));
    items = QZ_TRY(table_columns("conversation_transcript_items"));
  }

  static constexpr std::array<std::string_view, 8> kTurnColumns = {
      "turn_id", "conversation_id", "sequence_num", "origin", "status", "started_at", "completed_at", "metadata"};
  static constexpr std::array<std::string_view, 9> kItemColumns = {
      "item_id", "turn_id", "sequence_num", "kind", "provider_message_id", "provider_tool_call_id",
      "body",    "metadata", "asset_id"};
  static constexpr std::array<std::string_view, 9> kAssetColumns = {
      "asset_id", "conversation_id", "kind", "mime_type", "file_name", "byte_len", "content_hash",
      "bytes",    "created_at"};
  QZ_TRY(require_table_columns("conversation_turns", turns, kTurnColumns));
  QZ_TRY(require_table_columns("conversation_transcript_items", items, kItemColumns));
  QZ_TRY(require_table_columns("conversation_assets", assets, kAssetColumns));

  static constexpr std::array<std::string_view, 2> kTurnSequence = {"conversation_id", "sequence_num"};
  static constexpr std::array<std::string_view, 2> kItemSequence = {"turn_id", "sequence_num"};
  static constexpr std::array<std::string_view, 1> kToolCall = {"provider_tool_call_id"};
  static constexpr std::array<std::string_view, 2> kAssetCreated = {"conversation_id", "created_at"};
  QZ_TRY(require_index_columns("idx_conversation_turns_conversation_sequence", kTurnSequence));
  QZ_TRY(require_index_columns("idx_conversation_transcript_items_turn_sequence", kItemSequence));
  QZ_TRY(require_index_columns("idx_conversation_transcript_items_tool_call", kToolCall));
  QZ_TRY(require_index_columns("idx_conversation_assets_conversation_created", kAssetCreated));
  return ensure_conversation_transcript_state_shape();
}

DbResult<void> Database::ensure_conversation_transcript_state_shape() {
  auto columns = QZ_TRY(table_columns("conversation_transcript_state"));
  if (!columns.empty()) {
    if (!columns.contains("generation")) {
      QZ_TRY(sqlite::exec_batch(
          conn_, "ALTER TABLE conversation_transcript_state ADD COLUMN generation INTEGER NOT NULL DEFAULT 0;"));
    }
    if (!columns.contains("updated_at")) {
      QZ_TRY(sqlite::exec_batch(
          conn_, "ALTER TABLE conversation_transcript_state ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0;"));
    }
  }
  QZ_TRY(sqlite::exec_batch(conn_, schema::migrations()[9].sql));

  bool has_unique_key = false;
  {
    auto list = QZ_TRY(sqlite::Statement::prepare(conn_, "SELECT name, [unique] FROM pragma_index_list(?1)"));
    list.bind(1, "conversation_transcript_state");
    while (!has_unique_key && QZ_TRY(list.step())) {
      if (list.int64(1) == 0) continue;
      auto cols = QZ_TRY(index_columns(conn_, list.text(0)));
      has_unique_key = cols.size() == 1 && cols[0] == "conversation_id";
    }
  }
  if (!has_unique_key) {
    auto tx = QZ_TRY(sqlite::Transaction::begin(conn_));
    QZ_TRY(sqlite::exec_batch(conn_, kRebuildTranscriptState));
    QZ_TRY(tx.commit());
  }

  columns = QZ_TRY(table_columns("conversation_transcript_state"));
  static constexpr std::array<std::string_view, 3> kStateColumns = {"conversation_id", "generation", "updated_at"};
  static constexpr std::array<std::string_view, 1> kUpdated = {"updated_at"};
  QZ_TRY(require_table_columns("conversation_transcript_state", columns, kStateColumns));
  return require_index_columns("idx_conversation_transcript_state_updated", kUpdated);
}

}  // namespace qz_db
