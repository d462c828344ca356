#pragma once
// A thin layer over the SQLite C interface: prepared statements with bound
// parameters, row access and transactions, all reporting `DbError`.
//
// Values always travel as bound parameters; SQL text is static.
//
//   auto stmt = QZ_TRY(Statement::prepare(conn, "SELECT name FROM t WHERE id = ?1"));
//   stmt.bind(1, id);
//   while (QZ_TRY(stmt.step())) names.push_back(stmt.text(0));

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz_db/error.h"

namespace qz_db::sqlite {

// The connection's current error as `Sqlite`.
DbError last_error(sqlite3* conn);
DbError error_from_code(sqlite3* conn, int code);

// Runs one or more statements without parameters.
DbResult<void> exec_batch(sqlite3* conn, const char* sql);

class Statement {
 public:
  static DbResult<Statement> prepare(sqlite3* conn, std::string_view sql);

  Statement(Statement&& other) noexcept : conn_(other.conn_), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Parameters are numbered from 1. A failed bind is reported by the next step.
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int32_t value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const std::optional<std::string>& value);
  Statement& bind(int index, const std::optional<int64_t>& value);
  Statement& bind_null(int index);
  Statement& bind_blob(int index, std::string_view bytes);

  // true: a row is ready; false: the statement is done.
  DbResult<bool> step();
  // Steps until done, ignoring any rows.
  DbResult<void> run();
  // Ready for another round of binds and steps.
  void reset();

  bool is_null(int column) const;
  int64_t int64(int column) const;
  std::string text(int column) const;
  std::optional<std::string> opt_text(int column) const;
  std::optional<int64_t> opt_int64(int column) const;
  std::string blob(int column) const;
  int column_type(int column) const;

 private:
  Statement(sqlite3* conn, sqlite3_stmt* stmt) : conn_(conn), stmt_(stmt) {}
  void note_bind(int rc);

  sqlite3* conn_;
  sqlite3_stmt* stmt_;
  int bind_error_ = SQLITE_OK;
};

// One explicit transaction; rolled back when dropped without `commit`.
class Transaction {
 public:
  // `begin_sql` is "BEGIN DEFERRED" or "BEGIN IMMEDIATE".
  static DbResult<Transaction> begin(sqlite3* conn, const char* begin_sql = "BEGIN DEFERRED");
  Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  DbResult<void> commit();

 private:
  explicit Transaction(sqlite3* conn) : conn_(conn) {}
  sqlite3* conn_;
};

// Convenience for one-row, one-column integer queries without parameters.
DbResult<int64_t> query_int64(sqlite3* conn, const char* sql);

}  // namespace qz_db::sqlite
