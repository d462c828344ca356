#include <gtest/gtest.h>

#include "schema/migrations.h"
#include "sqlite.h"
#include "test_db.h"

namespace qz_db::testing {
namespace {

std::string schema_dump(sqlite3* conn) {
  std::string dump;
  auto stmt = sqlite::Statement::prepare(
      conn, "SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master ORDER BY type, name");
  while (*stmt->step()) dump += stmt->text(0) + "\n";
  auto versions = sqlite::Statement::prepare(conn, "SELECT version, name, applied_at FROM schema_version ORDER BY 1");
  while (*versions->step()) dump += versions->text(0) + versions->text(1) + versions->text(2) + "\n";
  return dump;
}

DbResult<Database> open_plain(const std::filesystem::path& path) {
  return Database::open(path, DatabaseOptions{.vec_extension = std::string()});
}

void expect_current_schema(sqlite3* conn) {
  auto stmt = sqlite::Statement::prepare(conn, "SELECT version, name FROM schema_version ORDER BY version");
  int64_t expected = 1;
  while (*stmt->step()) {
    EXPECT_EQ(stmt->int64(0), expected);
    EXPECT_EQ(stmt->text(1), schema::migrations()[expected - 1].name);
    ++expected;
  }
  EXPECT_EQ(expected, 11);
  for (const char* table :
       {"chat_sessions", "chat_messages", "fts_messages", "session_scopes", "import_checkpoints", "embedding_refs",
        "conversations", "conversation_aliases", "conversation_bindings", "conversation_messages",
        "conversation_state_cache", "command_executions", "conversation_turns", "conversation_transcript_items",
        "conversation_assets", "conversation_transcript_state"}) {
    EXPECT_EQ(query_int(conn, std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + table + "'"), 1)
        << table;
  }
}

TEST(SchemaOpen, CreatesDirectoryAndEveryMigration) {
  util::testing::TempDir dir;
  auto path = dir.path() / "a" / "b" / "quorvex.db";
  auto db = open_plain(path);
  ASSERT_TRUE(db) << db.error().to_string();
  EXPECT_FALSE(db->vec_available());
  expect_current_schema(db->connection());
  EXPECT_EQ(query_text(db->connection(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query_int(db->connection(), "PRAGMA foreign_keys"), 1);
}

TEST(SchemaOpen, ReopeningChangesNothing) {
  util::testing::TempDir dir;
  auto path = dir.path() / "quorvex.db";
  std::string first;
  {
    auto db = open_plain(path);
    ASSERT_TRUE(db);
    first = schema_dump(db->connection());
  }
  auto again = open_plain(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(schema_dump(again->connection()), first);
  EXPECT_EQ(total_changes(*again), 0);
}

class MigrateFromVersion : public ::testing::TestWithParam<int64_t> {};

TEST_P(MigrateFromVersion, UpgradesToTheCurrentSchema) {
  util::testing::TempDir dir;
  auto path = dir.path() / "quorvex.db";
  make_db_at_version(path, GetParam());
  auto db = open_plain(path);
  ASSERT_TRUE(db) << db.error().to_string();
  expect_current_schema(db->connection());
}

INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, MigrateFromVersion, ::testing::Range<int64_t>(0, 11));

TEST(SchemaOpen, OldDataSurvivesAndScopesAreBackfilled) {
  util::testing::TempDir dir;
  auto path = dir.path() / "quorvex.db";
  make_db_at_version(path, 4);
  {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &conn), SQLITE_OK);
    exec(conn, R"sql(
      INSERT INTO conversations VALUES ('c_1', 'claude', 1, 2, NULL);
      INSERT INTO conversation_aliases VALUES ('c_1', 'claude', 'worktree', '/wt', 'conversation:c_1', 1, 1);
      INSERT INTO chat_sessions (id, source, created_at, updated_at, metadata) VALUES
        ('s1', 'x', 5, 5, '{"conversation":"c_1"}'),
        ('s2', 'x', 6, 6, '{"conversation":"cX1"}');)sql");
    sqlite3_close(conn);
  }
  auto db = open_plain(path);
  ASSERT_TRUE(db) << db.error().to_string();
  sqlite3* conn = db->connection();
  EXPECT_EQ(query_int(conn, "SELECT COUNT(*) FROM session_scopes WHERE session_id = 's1' AND scope_ref = '/wt'"), 1);
  // The underscore of the id is not a wildcard.
  EXPECT_EQ(query_int(conn, "SELECT COUNT(*) FROM session_scopes WHERE session_id = 's2'"), 0);
  auto record = db->get_canonical_conversation("c_1");
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->root_conversation_id, "c_1");
  EXPECT_EQ((*record)->branch_kind, ConversationBranchKind::Main);
}

TEST(SchemaOpen, RefusesBrokenVersionLists) {
  struct Case {
    const char* versions;
    int64_t offender;
  };
  const Case cases[] = {{"(1),(2),(4)", 4}, {"(1),(2),(3),(4),(5),(6),(7),(8),(9),(10),(11)", 11}, {"(0)", 0}};
  for (const Case& c : cases) {
    util::testing::TempDir dir;
    auto path = dir.path() / "quorvex.db";
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &conn), SQLITE_OK);
    exec(conn, "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at INTEGER NOT NULL);");
    exec(conn, std::string("INSERT INTO schema_version (version, name, applied_at) SELECT column1, 'x', 0 FROM (VALUES ") +
                   c.versions + ");");
    sqlite3_close(conn);
    auto db = open_plain(path);
    ASSERT_FALSE(db) << c.versions;
    EXPECT_EQ(db.error().kind(), DbErrorKind::InvalidSchemaVersion);
    EXPECT_EQ(db.error().number(), c.offender);
  }
}

TEST(SchemaOpen, FailedMigrationKeepsTheEarlierVersion) {
  util::testing::TempDir dir;
  auto path = dir.path() / "quorvex.db";
  make_db_at_version(path, 8);
  {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &conn), SQLITE_OK);
    // Migration 9's index needs a column this table lacks.
    exec(conn, "CREATE TABLE conversation_turns (turn_id TEXT PRIMARY KEY, conversation_id TEXT);");
    sqlite3_close(conn);
  }
  auto db = open_plain(path);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind(), DbErrorKind::Sqlite);

  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &conn), SQLITE_OK);
  EXPECT_EQ(query_int(conn, "SELECT MAX(version) FROM schema_version"), 8);
  EXPECT_EQ(query_int(conn, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'conversation_transcript_items'"), 0);
  sqlite3_close(conn);
}

// Opens a current file after `damage` ran on it.
DbResult<Database> open_after(const util::testing::TempDir& dir, const std::string& damage) {
  auto path = dir.path() / "quorvex.db";
  make_db_at_version(path, 10);
  sqlite3* conn = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &conn), SQLITE_OK);
  exec(conn, damage);
  sqlite3_close(conn);
  return open_plain(path);
}

TEST(SchemaRepair, AddsMissingItemAssetColumn) {
  util::testing::TempDir dir;
  auto db = open_after(dir, R"sql(
    INSERT INTO conversations VALUES ('c', 'p', 1, 1, NULL, 'c', NULL, 'main');
    INSERT INTO conversation_turns VALUES ('t', 'c', 0, 'user', 'completed', NULL, NULL, NULL);
    DROP TABLE conversation_transcript_items;
    CREATE TABLE conversation_transcript_items (
      item_id TEXT PRIMARY KEY, turn_id TEXT NOT NULL REFERENCES conversation_turns(turn_id) ON DELETE CASCADE,
      sequence_num INTEGER NOT NULL, kind TEXT NOT NULL, provider_message_id TEXT, provider_tool_call_id TEXT,
      body TEXT, metadata TEXT, UNIQUE (turn_id, sequence_num));
    INSERT INTO conversation_transcript_items VALUES ('i', 't', 0, 'user_message', NULL, NULL, 'hi', NULL);)sql");
  ASSERT_TRUE(db) << db.error().to_string();
  auto transcript = db->load_conversation_transcript("c");
  ASSERT_TRUE(transcript);
  ASSERT_EQ(transcript->items.size(), 1u);
  EXPECT_EQ(transcript->items[0].asset_id, std::nullopt);
}

TEST(SchemaRepair, RebuildsTranscriptStateWithoutUniqueKey) {
  util::testing::TempDir dir;
  auto db = open_after(dir, R"sql(
    INSERT INTO conversations VALUES ('c', 'p', 1, 1, NULL, 'c', NULL, 'main');
    DROP TABLE conversation_transcript_state;
    CREATE TABLE conversation_transcript_state (conversation_id TEXT, generation INTEGER, updated_at INTEGER);
    INSERT INTO conversation_transcript_state VALUES ('c', 3, 10), ('c', 5, 7), (NULL, 9, 9);)sql");
  ASSERT_TRUE(db) << db.error().to_string();
  sqlite3* conn = db->connection();
  EXPECT_EQ(query_int(conn, "SELECT COUNT(*) FROM conversation_transcript_state"), 1);
  EXPECT_EQ(query_int(conn, "SELECT generation * 100 + updated_at FROM conversation_transcript_state"), 510);
  EXPECT_EQ(query_int(conn, "SELECT COUNT(*) FROM pragma_index_list('conversation_transcript_state') WHERE [unique]"), 1);
}

TEST(SchemaRepair, AddsMissingStateTimeAndLineageColumns) {
  util::testing::TempDir dir;
  auto db = open_after(dir, R"sql(
    DROP TABLE conversation_transcript_state;
    CREATE TABLE conversation_transcript_state (conversation_id TEXT PRIMARY KEY, generation INTEGER NOT NULL);
    ALTER TABLE conversations DROP COLUMN branch_kind;
    INSERT INTO conversations VALUES ('c', 'p', 1, 1, NULL, '   ', NULL);
    INSERT INTO conversation_transcript_state VALUES ('c', 4);)sql");
  ASSERT_TRUE(db) << db.error().to_string();
  EXPECT_EQ(query_int(db->connection(), "SELECT updated_at FROM conversation_transcript_state"), 0);
  auto record = db->get_canonical_conversation("c");
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->root_conversation_id, "c");
  EXPECT_EQ((*record)->branch_kind, ConversationBranchKind::Main);
}

TEST(SchemaRepair, UnrepairableShapesFailWithNotFound) {
  struct Case {
    const char* damage;
    const char* message;
  };
  const Case cases[] = {
      {R"sql(DROP TABLE conversation_turns;
             CREATE TABLE conversation_turns (turn_id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL,
               sequence_num INTEGER NOT NULL, status TEXT, started_at INTEGER, completed_at INTEGER, metadata TEXT);)sql",
       "Not found: required column conversation_turns.origin"},
      {R"sql(DROP INDEX idx_conversation_turns_conversation_sequence;
             CREATE INDEX idx_conversation_turns_conversation_sequence ON conversation_turns(sequence_num, conversation_id);)sql",
       "Not found: required index idx_conversation_turns_conversation_sequence(conversation_id, sequence_num)"},
  };
  for (const Case& c : cases) {
    util::testing::TempDir dir;
    auto db = open_after(dir, c.damage);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().kind(), DbErrorKind::NotFound);
    EXPECT_EQ(db.error().to_string(), c.message);
  }
}

TEST_F(DbTest, FullTextIndexFollowsChatMessages) {
  exec(conn(), R"sql(
    INSERT INTO chat_sessions (id, source, created_at, updated_at) VALUES ('s', 'x', 1, 1);
    INSERT INTO chat_messages (id, session_id, role, content, sequence_num, created_at)
      VALUES ('m', 's', 'user', 'refactoring the parser', 0, 1);)sql");
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM fts_messages WHERE fts_messages MATCH 'parser'"), 1);
  exec(conn(), "UPDATE chat_messages SET content = 'tuning the lexer' WHERE id = 'm';");
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM fts_messages WHERE fts_messages MATCH 'parser'"), 0);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM fts_messages WHERE fts_messages MATCH 'lexer'"), 1);
  exec(conn(), "DELETE FROM chat_messages WHERE id = 'm';");
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM fts_messages WHERE fts_messages MATCH 'lexer'"), 0);
}

TEST_F(DbTest, CommandRowsGetTheCurrentTime) {
  exec(conn(), "INSERT INTO command_executions (command, query) VALUES ('a', 'b');");
  int64_t at = query_int(conn(), "SELECT executed_at FROM command_executions");
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(std::time(nullptr)), 5.0);
}

TEST(SchemaOpen, LoadsTheVectorExtensionWhenPresent) {
  auto vec = vec_extension_path();
  if (!vec) GTEST_SKIP() << "sqlite-vec is not installed in .cache/npm (scripts/setup installs it)";
  util::testing::TempDir dir;
  auto db = Database::open(dir.path() / "quorvex.db", DatabaseOptions{.vec_extension = *vec});
  ASSERT_TRUE(db) << db.error().to_string();
  EXPECT_TRUE(db->vec_available());
  EXPECT_EQ(query_int(db->connection(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'vec_embeddings'"), 1);

  auto missing = Database::open(dir.path() / "other.db", DatabaseOptions{.vec_extension = "/nonexistent/vec0.so"});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->vec_available());
}

}  // namespace
}  // namespace qz_db::testing
