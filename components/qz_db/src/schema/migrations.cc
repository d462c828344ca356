#include "schema/migrations.h"

#include <ctime>

#include "sqlite.h"

namespace qz_db::schema {
namespace {

constexpr const char* k001Initial = R"sql(
CREATE TABLE chat_sessions (
  id TEXT PRIMARY KEY,
  source TEXT NOT NULL,
  title TEXT,
  model TEXT,
  entire_checkpoint_id TEXT,
  entire_session_id TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  metadata TEXT
);
CREATE INDEX idx_chat_sessions_source ON chat_sessions(source);
CREATE INDEX idx_chat_sessions_entire_session_id ON chat_sessions(entire_session_id);
CREATE INDEX idx_chat_sessions_created_at_desc ON chat_sessions(created_at DESC);
CREATE TABLE chat_messages (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES chat_sessions(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  content TEXT NOT NULL,
  sequence_num INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  metadata TEXT
);
CREATE UNIQUE INDEX idx_chat_messages_session_seq ON chat_messages(session_id, sequence_num);
CREATE INDEX idx_chat_messages_created_at ON chat_messages(created_at DESC);
CREATE TABLE session_scopes (
  session_id TEXT NOT NULL REFERENCES chat_sessions(id) ON DELETE CASCADE,
  scope_kind TEXT NOT NULL,
  scope_ref TEXT NOT NULL,
  is_primary INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  UNIQUE (session_id, scope_kind, scope_ref)
);
CREATE INDEX idx_session_scopes_kind_ref_created ON session_scopes(scope_kind, scope_ref, created_at DESC);
CREATE INDEX idx_session_scopes_session ON session_scopes(session_id);
CREATE TABLE import_checkpoints (
  source TEXT NOT NULL,
  scope_ref TEXT NOT NULL,
  cursor TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (source, scope_ref)
);
CREATE TABLE embedding_refs (
  rowid INTEGER PRIMARY KEY,
  ref_type TEXT NOT NULL,
  ref_id TEXT NOT NULL,
  chunk_text TEXT,
  context_header TEXT,
  model_id TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX idx_embedding_refs_ref ON embedding_refs(ref_type, ref_id);
)sql";

constexpr const char* k002ChatMessagesFts = R"sql(
CREATE VIRTUAL TABLE fts_messages USING fts5(
  content,
  content = 'chat_messages',
  content_rowid = 'rowid',
  tokenize = 'porter unicode61'
);
CREATE TRIGGER fts_messages_ai AFTER INSERT ON chat_messages BEGIN
  INSERT INTO fts_messages(rowid, content) VALUES (new.rowid, new.content);
END;
CREATE TRIGGER fts_messages_ad AFTER DELETE ON chat_messages BEGIN
  INSERT INTO fts_messages(fts_messages, rowid, content) VALUES ('delete', old.rowid, old.content);
END;
CREATE TRIGGER fts_messages_au AFTER UPDATE ON chat_messages BEGIN
  INSERT INTO fts_messages(fts_messages, rowid, content) VALUES ('delete', old.rowid, old.content);
  INSERT INTO fts_messages(rowid, content) VALUES (new.rowid, new.content);
END;
INSERT INTO fts_messages(fts_messages) VALUES ('rebuild');
)sql";

constexpr const char* k003ChatMessagesUniqueSequence = R"sql(
DROP INDEX IF EXISTS idx_chat_messages_session_seq;
CREATE UNIQUE INDEX idx_chat_messages_session_seq ON chat_messages(session_id, sequence_num);
)sql";

constexpr const char* k004ConversationIdentity = R"sql(
CREATE TABLE conversations (
  conversation_id TEXT PRIMARY KEY,
  provider_key TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  metadata TEXT
);
CREATE INDEX idx_conversations_provider_updated_desc ON conversations(provider_key, updated_at DESC);
CREATE TABLE conversation_aliases (
  conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  provider_key TEXT NOT NULL,
  scope_kind TEXT NOT NULL,
  scope_ref TEXT NOT NULL,
  alias_value TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (provider_key, scope_kind, scope_ref, alias_value)
);
CREATE INDEX idx_conversation_aliases_conversation_updated
  ON conversation_aliases(conversation_id, updated_at DESC);
CREATE INDEX idx_conversation_aliases_lookup
  ON conversation_aliases(provider_key, scope_kind, scope_ref, alias_value, updated_at DESC);
)sql";

// The metadata match escapes LIKE's wildcards so that an id containing "%"
// or "_" matches only itself.
constexpr const char* k005EnsureSessionScopes = R"sql(
CREATE TABLE IF NOT EXISTS session_scopes (
  session_id TEXT NOT NULL REFERENCES chat_sessions(id) ON DELETE CASCADE,
  scope_kind TEXT NOT NULL,
  scope_ref TEXT NOT NULL,
  is_primary INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  UNIQUE (session_id, scope_kind, scope_ref)
);
CREATE INDEX IF NOT EXISTS idx_session_scopes_kind_ref_created
  ON session_scopes(scope_kind, scope_ref, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_session_scopes_session ON session_scopes(session_id);
INSERT OR IGNORE INTO session_scopes (session_id, scope_kind, scope_ref, is_primary, created_at)
SELECT s.id, 'worktree', a.scope_ref, 1, s.created_at
FROM conversation_aliases a
JOIN conversations c ON c.conversation_id = a.conversation_id
JOIN chat_sessions s
  ON s.id = a.conversation_id
  OR s.metadata LIKE '%' || replace(replace(replace(a.conversation_id, '\', '\\'), '%', '\%'), '_', '\_') || '%'
     ESCAPE '\'
WHERE a.scope_kind = 'worktree'
  AND NOT EXISTS (
    SELECT 1 FROM session_scopes ss WHERE ss.session_id = s.id AND ss.scope_kind = 'worktree'
  );
)sql";

constexpr const char* k006ConversationRuntime = R"sql(
ALTER TABLE conversations ADD COLUMN root_conversation_id TEXT;
ALTER TABLE conversations ADD COLUMN parent_conversation_id TEXT;
ALTER TABLE conversations ADD COLUMN branch_kind TEXT;
UPDATE conversations SET root_conversation_id = conversation_id
  WHERE root_conversation_id IS NULL OR trim(root_conversation_id) = '';
UPDATE conversations SET branch_kind = 'main' WHERE branch_kind IS NULL OR trim(branch_kind) = '';
CREATE INDEX idx_conversations_root_updated_desc ON conversations(root_conversation_id, updated_at DESC);
CREATE INDEX idx_conversations_parent_updated_desc ON conversations(parent_conversation_id, updated_at DESC);
CREATE TABLE conversation_bindings (
  conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  provider_key TEXT NOT NULL,
  binding_kind TEXT NOT NULL,
  binding_value TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (provider_key, binding_kind, binding_value)
);
CREATE INDEX idx_conversation_bindings_conversation_updated
  ON conversation_bindings(conversation_id, updated_at DESC);
CREATE TABLE conversation_messages (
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
CREATE INDEX idx_conversation_messages_created_at_desc ON conversation_messages(created_at DESC);
CREATE TABLE conversation_state_cache (
  conversation_id TEXT PRIMARY KEY REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  cached_title TEXT,
  preview_text TEXT,
  first_paint_messages_json TEXT,
  last_resume_provider_session_id TEXT,
  last_seen_model_id TEXT,
  updated_at INTEGER NOT NULL
);
)sql";

constexpr const char* k007CommandPalette = R"sql(
CREATE TABLE IF NOT EXISTS command_executions (
  id INTEGER PRIMARY KEY,
  command TEXT NOT NULL,
  query TEXT NOT NULL,
  executed_at INTEGER NOT NULL DEFAULT (unixepoch())
) STRICT;
)sql";

constexpr const char* k008ConversationRuntimeMaintenance = R"sql(
CREATE INDEX IF NOT EXISTS idx_conversation_aliases_scope_conversation
  ON conversation_aliases(scope_kind, scope_ref, alias_value, conversation_id, updated_at DESC);
)sql";

constexpr const char* k009ConversationTranscript = R"sql(
CREATE TABLE IF NOT EXISTS conversation_turns (
  turn_id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  sequence_num INTEGER NOT NULL,
  origin TEXT NOT NULL,
  status TEXT NOT NULL,
  started_at INTEGER,
  completed_at INTEGER,
  metadata TEXT,
  UNIQUE (conversation_id, sequence_num)
);
CREATE INDEX IF NOT EXISTS idx_conversation_turns_conversation_sequence
  ON conversation_turns(conversation_id, sequence_num);
CREATE TABLE IF NOT EXISTS conversation_transcript_items (
  item_id TEXT PRIMARY KEY,
  turn_id TEXT NOT NULL REFERENCES conversation_turns(turn_id) ON DELETE CASCADE,
  sequence_num INTEGER NOT NULL,
  kind TEXT NOT NULL,
  provider_message_id TEXT,
  provider_tool_call_id TEXT,
  body TEXT,
  metadata TEXT,
  asset_id TEXT,
  UNIQUE (turn_id, sequence_num)
);
CREATE INDEX IF NOT EXISTS idx_conversation_transcript_items_turn_sequence
  ON conversation_transcript_items(turn_id, sequence_num);
CREATE INDEX IF NOT EXISTS idx_conversation_transcript_items_tool_call
  ON conversation_transcript_items(provider_tool_call_id) WHERE provider_tool_call_id IS NOT NULL;
CREATE TABLE IF NOT EXISTS conversation_assets (
  asset_id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  mime_type TEXT,
  file_name TEXT,
  byte_len INTEGER NOT NULL,
  content_hash TEXT NOT NULL,
  bytes BLOB,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_conversation_assets_conversation_created
  ON conversation_assets(conversation_id, created_at);
)sql";

constexpr const char* k010ConversationTranscriptGeneration = R"sql(
CREATE TABLE IF NOT EXISTS conversation_transcript_state (
  conversation_id TEXT PRIMARY KEY REFERENCES conversations(conversation_id) ON DELETE CASCADE,
  generation INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_conversation_transcript_state_updated
  ON conversation_transcript_state(updated_at);
)sql";

const std::array<Migration, kLatestVersion> kMigrations = {{
    {"001_initial", k001Initial},
    {"002_chat_messages_fts", k002ChatMessagesFts},
    {"003_chat_messages_unique_sequence", k003ChatMessagesUniqueSequence},
    {"004_conversation_identity", k004ConversationIdentity},
    {"005_ensure_session_scopes", k005EnsureSessionScopes},
    {"006_conversation_runtime", k006ConversationRuntime},
    {"007_command_palette", k007CommandPalette},
    {"008_conversation_runtime_maintenance", k008ConversationRuntimeMaintenance},
    {"009_conversation_transcript", k009ConversationTranscript},
    {"010_conversation_transcript_generation", k010ConversationTranscriptGeneration},
}};

}  // namespace

const std::array<Migration, kLatestVersion>& migrations() { return kMigrations; }

DbResult<void> create_schema_version_table(sqlite3* conn) {
  return sqlite::exec_batch(conn,
                            "CREATE TABLE IF NOT EXISTS schema_version ("
                            "version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at INTEGER NOT NULL);");
}

DbResult<void> apply_migration(sqlite3* conn, int64_t version) {
  const Migration& migration = kMigrations.at(static_cast<size_t>(version - 1));
  auto tx = QZ_TRY(sqlite::Transaction::begin(conn));
  QZ_TRY(sqlite::exec_batch(conn, migration.sql));
  auto insert = QZ_TRY(
      sqlite::Statement::prepare(conn, "INSERT INTO schema_version (version, name, applied_at) VALUES (?1, ?2, ?3)"));
  insert.bind(1, version).bind(2, migration.name).bind(3, static_cast<int64_t>(std::time(nullptr)));
  QZ_TRY(insert.run());
  return tx.commit();
}

}  // namespace qz_db::schema
