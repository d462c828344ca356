#include "test_db.h"

#include "schema/migrations.h"
#include "sqlite.h"

namespace qz_db::testing {

std::optional<std::string> vec_extension_path() {
  std::filesystem::path path = std::filesystem::path(QZ_NPM_CACHE_DIR) / "node_modules" / "sqlite-vec-linux-x64" / "vec0.so";
  if (!std::filesystem::exists(path)) return std::nullopt;
  return path.string();
}

void exec(sqlite3* conn, const std::string& sql) {
  auto result = sqlite::exec_batch(conn, sql.c_str());
  ASSERT_TRUE(result) << result.error().to_string() << "\n" << sql;
}

int64_t query_int(sqlite3* conn, const std::string& sql) {
  auto stmt = sqlite::Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt) << sql;
  if (!stmt) return -1;
  auto row = stmt->step();
  EXPECT_TRUE(row && *row) << sql;
  return row && *row ? stmt->int64(0) : -1;
}

std::optional<std::string> query_text(sqlite3* conn, const std::string& sql) {
  auto stmt = sqlite::Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt) << sql;
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  return stmt->opt_text(0);
}

int64_t total_changes(const Database& db) { return sqlite3_total_changes64(db.connection()); }

void make_db_at_version(const std::filesystem::path& path, int64_t k) {
  std::filesystem::create_directories(path.parent_path());
  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &conn), SQLITE_OK);
  exec(conn, "PRAGMA foreign_keys = ON;");
  ASSERT_TRUE(schema::create_schema_version_table(conn));
  for (int64_t v = 1; v <= k; ++v) {
    auto applied = schema::apply_migration(conn, v);
    ASSERT_TRUE(applied) << applied.error().to_string();
  }
  sqlite3_close(conn);
}

void DbTest::SetUp() { reopen(); }

void DbTest::reopen() {
  db_.reset();
  auto opened = Database::open(path(), DatabaseOptions{.vec_extension = std::string()});
  ASSERT_TRUE(opened) << opened.error().to_string();
  db_.emplace(std::move(*opened));
}

void DbTest::add_conversation(const std::string& id, const std::string& provider, int64_t updated_at) {
  auto result = db_->upsert_conversation(ConversationRecord{
      .conversation_id = id, .provider_key = provider, .created_at = 1, .updated_at = updated_at});
  ASSERT_TRUE(result) << result.error().to_string();
}

}  // namespace qz_db::testing
