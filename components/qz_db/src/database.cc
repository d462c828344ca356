// Opening the knowledge database: the connection, the vector extension, the
// migrations, the shape repairs and the legacy back-fill.

#include "qz_db/database.h"

#include <sqlite3.h>

#include <cstdlib>
#include <system_error>
#include <utility>

#include "schema/migrations.h"
#include "sqlite.h"
#include "util/log.h"

namespace qz_db {
namespace {

// Loads sqlite-vec and creates the vector table; any failure only means
// the database runs without vectors.
bool load_vector_extension(sqlite3* conn, const std::string& extension) {
  // Enables the C entry point only; SQL text can never load a library.
  if (sqlite3_db_config(conn, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr) != SQLITE_OK) return false;
  char* message = nullptr;
  int rc = sqlite3_load_extension(conn, extension.c_str(), nullptr, &message);
  sqlite3_db_config(conn, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  if (rc != SQLITE_OK) {
    QZ_INFO("vector storage unavailable: {}", message != nullptr ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return false;
  }
  auto created = sqlite::exec_batch(
      conn, "CREATE VIRTUAL TABLE IF NOT EXISTS vec_embeddings USING vec0(embedding float[384]);");
  if (!created) {
    QZ_WARN("vector storage unavailable: {}", created.error());
    return false;
  }
  return true;
}

DbResult<std::vector<int64_t>> recorded_versions(sqlite3* conn) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn, "SELECT version FROM schema_version ORDER BY version ASC"));
  std::vector<int64_t> versions;
  while (QZ_TRY(stmt.step())) versions.push_back(stmt.int64(0));
  return versions;
}

DbResult<void> check_versions(const std::vector<int64_t>& versions) {
  for (int64_t v : versions)
    if (v < 1 || v > schema::kLatestVersion) return db_fail(DbError::invalid_schema_version(v));
  for (size_t i = 0; i < versions.size(); ++i)
    if (versions[i] != static_cast<int64_t>(i) + 1) return db_fail(DbError::invalid_schema_version(versions[i]));
  return {};
}

// Steps 5 to 11 of the open, on a configured connection.
DbResult<void> migrate_and_repair(Database& db) {
  sqlite3* conn = db.connection();
  QZ_TRY(schema::create_schema_version_table(conn));
  auto versions = QZ_TRY(recorded_versions(conn));
  QZ_TRY(check_versions(versions));

  bool repaired = false;
  for (int64_t version = static_cast<int64_t>(versions.size()) + 1; version <= schema::kLatestVersion; ++version) {
    if (version >= 7 && !repaired) {
      QZ_TRY(db.repair_canonical_runtime_schema_compat());
      repaired = true;
    }
    QZ_TRY(schema::apply_migration(conn, version));
  }
  if (!repaired) QZ_TRY(db.repair_canonical_runtime_schema_compat());

  QZ_TRY(sqlite::exec_batch(conn, schema::migrations()[6].sql));
  QZ_TRY(sqlite::exec_batch(conn, schema::migrations()[7].sql));
  QZ_TRY(db.ensure_conversation_transcript_shape());
  QZ_TRY(db.backfill_durable_transcripts_from_legacy_view_state(kOpenBackfillLimit));
  return {};
}

}  // namespace

std::string default_vec_extension() {
  const char* configured = std::getenv("QZ_SQLITE_VEC_PATH");
  if (configured != nullptr && *configured != '\0') return configured;
  return "vec0";
}

DbResult<Database> Database::open(const std::filesystem::path& path, const DatabaseOptions& options) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      return db_fail(DbError::io(IoErrorKind::Other,
                                 fmt::format("failed to create {}: {}", path.parent_path().string(), ec.message())));
    }
  }

  const std::string& file = path.native();
  if (file.find('\0') != std::string::npos) return db_fail(DbError::sqlite(SQLITE_MISUSE, "path contains a NUL byte"));
  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &conn,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    DbError error = conn != nullptr ? sqlite::last_error(conn) : DbError::sqlite(rc, sqlite3_errstr(rc));
    sqlite3_close_v2(conn);
    return db_fail(std::move(error));
  }
  // From here on the Database owns the connection and closes it on failure.
  Database db(conn, false);
  sqlite3_busy_timeout(conn, 5000);
  sqlite3_extended_result_codes(conn, 1);
  QZ_TRY(sqlite::exec_batch(conn, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));

  std::string extension = options.vec_extension.value_or(default_vec_extension());
  db.vec_available_ = !extension.empty() && load_vector_extension(conn, extension);
  QZ_TRY(migrate_and_repair(db));
  return db;
}

Database::Database(Database&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), vec_available_(other.vec_available_) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    if (conn_ != nullptr) sqlite3_close_v2(conn_);
    conn_ = std::exchange(other.conn_, nullptr);
    vec_available_ = other.vec_available_;
  }
  return *this;
}

Database::~Database() {
  if (conn_ != nullptr) sqlite3_close_v2(conn_);
}

}  // namespace qz_db
