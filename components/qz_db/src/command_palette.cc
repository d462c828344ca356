// The command palette's history: executed commands with the query typed at
// the time, bounded to the newest 1000 rows.

#include "qz_db/database.h"
#include "sqlite.h"

namespace qz_db {

DbResult<void> Database::write_command_invocation(std::string_view command, std::string_view query) {
  auto tx = QZ_TRY(sqlite::Transaction::begin(conn_));
  auto insert = QZ_TRY(sqlite::Statement::prepare(conn_, "INSERT INTO command_executions (command, query) VALUES (?1, ?2)"));
  insert.bind(1, command).bind(2, query);
  QZ_TRY(insert.run());
  QZ_TRY(sqlite::exec_batch(conn_, R"sql(
    DELETE FROM command_executions WHERE id IN (
      SELECT id FROM command_executions ORDER BY executed_at ASC, id ASC
      LIMIT MAX((SELECT COUNT(*) FROM command_executions) - 1000, 0)))sql"));
  return tx.commit();
}

DbResult<std::vector<std::string>> Database::list_recent_queries() {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT query FROM command_executions WHERE query <> ''
    GROUP BY query ORDER BY MAX(executed_at) ASC, MAX(id) ASC)sql"));
  std::vector<std::string> queries;
  while (QZ_TRY(stmt.step())) queries.push_back(stmt.text(0));
  return queries;
}

DbResult<std::unordered_map<std::string, uint64_t>> Database::list_command_hit_counts() {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT command, COUNT(*) AS hits FROM command_executions WHERE command <> ''
    GROUP BY command ORDER BY hits DESC)sql"));
  std::unordered_map<std::string, uint64_t> counts;
  while (QZ_TRY(stmt.step())) {
    int64_t hits = stmt.int64(1);
    if (hits < 0) return db_fail(DbError::column_conversion(1, DbError::invalid_count_value(hits)));
    counts.emplace(stmt.text(0), static_cast<uint64_t>(hits));
  }
  return counts;
}

}  // namespace qz_db
