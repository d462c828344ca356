#include "sqlite.h"

#include <utility>

#include "util/log.h"

namespace qz_db::sqlite {

DbError error_from_code(sqlite3* conn, int code) {
  const char* message = conn != nullptr && sqlite3_extended_errcode(conn) == code ? sqlite3_errmsg(conn) : nullptr;
  return DbError::sqlite(code, message != nullptr ? message : sqlite3_errstr(code));
}

DbError last_error(sqlite3* conn) { return DbError::sqlite(sqlite3_extended_errcode(conn), sqlite3_errmsg(conn)); }

DbResult<void> exec_batch(sqlite3* conn, const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(conn, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  DbError error = DbError::sqlite(sqlite3_extended_errcode(conn), message != nullptr ? message : sqlite3_errstr(rc));
  sqlite3_free(message);
  return db_fail(std::move(error));
}

DbResult<Statement> Statement::prepare(sqlite3* conn, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(conn, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return db_fail(last_error(conn));
  }
  return Statement(conn, stmt);
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

void Statement::note_bind(int rc) {
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
}

Statement& Statement::bind(int index, int64_t value) {
  note_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  note_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
  return value ? bind(index, std::string_view(*value)) : bind_null(index);
}

Statement& Statement::bind(int index, const std::optional<int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

Statement& Statement::bind_null(int index) {
  note_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  // A zero-length blob must stay a BLOB, not become NULL.
  if (bytes.empty()) {
    note_bind(sqlite3_bind_zeroblob(stmt_, index, 0));
  } else {
    note_bind(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }
  return *this;
}

DbResult<bool> Statement::step() {
  if (bind_error_ != SQLITE_OK) return db_fail(error_from_code(conn_, bind_error_));
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return db_fail(last_error(conn_));
}

DbResult<void> Statement::run() {
  while (QZ_TRY(step())) {
  }
  return {};
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_ = SQLITE_OK;
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string(data, static_cast<size_t>(size)) : std::string();
}

std::optional<std::string> Statement::opt_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::optional<int64_t> Statement::opt_int64(int column) const {
  if (is_null(column)) return std::nullopt;
  return int64(column);
}

std::string Statement::blob(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

int Statement::column_type(int column) const { return sqlite3_column_type(stmt_, column); }

DbResult<Transaction> Transaction::begin(sqlite3* conn, const char* begin_sql) {
  QZ_TRY(exec_batch(conn, begin_sql));
  return Transaction(conn);
}

Transaction::~Transaction() {
  if (conn_ == nullptr) return;
  // Rolling back can only fail when SQLite already ended the transaction.
  if (sqlite3_get_autocommit(conn_) == 0) {
    char* message = nullptr;
    if (sqlite3_exec(conn_, "ROLLBACK", nullptr, nullptr, &message) != SQLITE_OK) {
      QZ_WARN("rollback failed: {}", message != nullptr ? message : "unknown error");
    }
    sqlite3_free(message);
  }
}

DbResult<void> Transaction::commit() {
  sqlite3* conn = conn_;
  auto result = exec_batch(conn, "COMMIT");
  if (result) conn_ = nullptr;
  return result;
}

DbResult<int64_t> query_int64(sqlite3* conn, const char* sql) {
  auto stmt = QZ_TRY(Statement::prepare(conn, sql));
  if (!QZ_TRY(stmt.step())) return db_fail(DbError::sqlite(SQLITE_DONE, "query returned no rows"));
  return stmt.int64(0);
}

}  // namespace qz_db::sqlite
