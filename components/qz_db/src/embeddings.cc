// Text embeddings: one reference row per embedded chunk, and its vector in
// the vec0 table under the same rowid when vector storage is available.

#include <bit>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "qz_db/database.h"
#include "sqlite.h"

namespace qz_db {
namespace {

// 384 IEEE-754 single-precision values, little-endian.
std::string vector_blob(std::span<const float> vector) {
  static_assert(std::endian::native == std::endian::little, "vectors are stored little-endian");
  std::string bytes(vector.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), vector.data(), bytes.size());
  return bytes;
}

}  // namespace

DbResult<bool> Database::has_embedding(std::string_view ref_type, std::string_view ref_id) {
  auto stmt =
      QZ_TRY(sqlite::Statement::prepare(conn_, "SELECT COUNT(*) FROM embedding_refs WHERE ref_type = ?1 AND ref_id = ?2"));
  stmt.bind(1, ref_type).bind(2, ref_id);
  if (!QZ_TRY(stmt.step())) return false;
  return stmt.int64(0) > 0;
}

DbResult<int64_t> Database::insert_embedding(std::optional<std::span<const float>> vector, std::string_view ref_type,
                                             std::string_view ref_id, const std::optional<std::string>& chunk_text,
                                             const std::optional<std::string>& context_header,
                                             std::string_view model_id) {
  if (vector) {
    if (vector->size() != kEmbeddingDimensions)
      return db_fail(DbError::invalid_embedding_dimensions(kEmbeddingDimensions, vector->size()));
    if (!vec_available_)
      return db_fail(DbError::not_found("sqlite-vec extension not available; cannot store vector data"));
  }
  auto tx = QZ_TRY(sqlite::Transaction::begin(conn_));
  auto insert = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    INSERT INTO embedding_refs (ref_type, ref_id, chunk_text, context_header, model_id, created_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql"));
  insert.bind(1, ref_type)
      .bind(2, ref_id)
      .bind(3, chunk_text)
      .bind(4, context_header)
      .bind(5, model_id)
      .bind(6, static_cast<int64_t>(std::time(nullptr)));
  QZ_TRY(insert.run());
  int64_t rowid = sqlite3_last_insert_rowid(conn_);
  if (vector) {
    auto vec = QZ_TRY(sqlite::Statement::prepare(conn_, "INSERT INTO vec_embeddings (rowid, embedding) VALUES (?1, ?2)"));
    vec.bind(1, rowid).bind_blob(2, vector_blob(*vector));
    QZ_TRY(vec.run());
  }
  QZ_TRY(tx.commit());
  return rowid;
}

DbResult<uint64_t> Database::delete_conversation_message_embeddings_by_ref_ids(std::span<const std::string> ref_ids) {
  if (ref_ids.empty()) return uint64_t{0};
  std::optional<sqlite::Statement> vectors;
  if (vec_available_) {
    vectors.emplace(QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
      DELETE FROM vec_embeddings WHERE rowid IN (
        SELECT rowid FROM embedding_refs WHERE ref_type = 'conversation_message' AND ref_id = ?1))sql")));
  }
  auto refs = QZ_TRY(sqlite::Statement::prepare(
      conn_, "DELETE FROM embedding_refs WHERE ref_type = 'conversation_message' AND ref_id = ?1"));
  uint64_t deleted = 0;
  for (const std::string& id : ref_ids) {
    if (vectors) {
      vectors->reset();
      vectors->bind(1, id);
      QZ_TRY(vectors->run());
    }
    refs.reset();
    refs.bind(1, id);
    QZ_TRY(refs.run());
    deleted += static_cast<uint64_t>(sqlite3_changes(conn_));
  }
  return deleted;
}

DbResult<uint64_t> Database::delete_orphaned_conversation_message_embeddings() {
  auto tx = QZ_TRY(sqlite::Transaction::begin(conn_));
  std::vector<std::string> orphans;
  {
    auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
      SELECT DISTINCT e.ref_id FROM embedding_refs e
      WHERE e.ref_type = 'conversation_message'
        AND NOT EXISTS (
          SELECT 1 FROM conversation_transcript_items i WHERE COALESCE(i.provider_message_id, i.item_id) = e.ref_id))sql"));
    while (QZ_TRY(stmt.step())) orphans.push_back(stmt.text(0));
  }
  uint64_t deleted = QZ_TRY(delete_conversation_message_embeddings_by_ref_ids(orphans));
  QZ_TRY(tx.commit());
  return deleted;
}

}  // namespace qz_db
