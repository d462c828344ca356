// The flat message list and the turn layer of the transcript, with the
// diff-apply step that touches only the turns that changed.

#include <unordered_set>

#include <fmt/format.h>

#include "conversation_runtime/rows.h"

namespace qz_db {

DbResult<bool> Database::has_conversation_messages(std::string_view conversation_id) {
  auto stmt =
      QZ_TRY(sqlite::Statement::prepare(conn_, "SELECT 1 FROM conversation_messages WHERE conversation_id = ?1 LIMIT 1"));
  stmt.bind(1, conversation_id);
  return stmt.step();
}

DbResult<std::vector<ConversationMessageRecord>> Database::load_conversation_messages(
    std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT message_id, conversation_id, sequence_num, role, content, source_kind, source_message_key, created_at,
           metadata
    FROM conversation_messages
    WHERE conversation_id = ?1
    ORDER BY sequence_num ASC, created_at ASC, message_id ASC)sql"));
  stmt.bind(1, conversation_id);
  std::vector<ConversationMessageRecord> messages;
  while (QZ_TRY(stmt.step())) {
    ConversationMessageRecord& m = messages.emplace_back();
    m.message_id = stmt.text(0);
    m.conversation_id = stmt.text(1);
    m.sequence_num = static_cast<int32_t>(stmt.int64(2));
    m.role = QZ_TRY(parse_stored<MessageRole>(stmt.text(3)));
    m.content = stmt.text(4);
    m.source_kind = QZ_TRY(parse_stored<ConversationMessageSourceKind>(stmt.text(5)));
    m.source_message_key = stmt.opt_text(6);
    m.created_at = stmt.int64(7);
    m.metadata = QZ_TRY(metadata_from_json(stmt.opt_text(8)));
  }
  return messages;
}

DbResult<void> Database::replace_conversation_messages(std::string_view conversation_id,
                                                       std::span<const ConversationMessageRecord> messages) {
  auto tx = QZ_TRY(sqlite::Transaction::begin(conn_));
  auto del = QZ_TRY(sqlite::Statement::prepare(conn_, "DELETE FROM conversation_messages WHERE conversation_id = ?1"));
  del.bind(1, conversation_id);
  QZ_TRY(del.run());
  auto insert = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    INSERT INTO conversation_messages (message_id, conversation_id, sequence_num, role, content, source_kind,
                                       source_message_key, created_at, metadata)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql"));
  for (const ConversationMessageRecord& m : messages) {
    insert.reset();
    insert.bind(1, m.message_id)
        .bind(2, m.conversation_id)
        .bind(3, m.sequence_num)
        .bind(4, to_str(m.role))
        .bind(5, m.content)
        .bind(6, to_str(m.source_kind))
        .bind(7, m.source_message_key)
        .bind(8, m.created_at)
        .bind(9, metadata_to_json(m.metadata));
    QZ_TRY(insert.run());
  }
  return tx.commit();
}

DbResult<void> insert_or_update_turn(sqlite3* conn, const ConversationTurnRecord& turn) {
  // A turn id already used by another conversation is left alone and refused.
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn, R"sql(
    INSERT INTO conversation_turns (turn_id, conversation_id, sequence_num, origin, status, started_at,
                                    completed_at, metadata)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
    ON CONFLICT(turn_id) DO UPDATE SET
      conversation_id = excluded.conversation_id,
      sequence_num = excluded.sequence_num,
      origin = excluded.origin,
      status = excluded.status,
      started_at = excluded.started_at,
      completed_at = excluded.completed_at,
      metadata = excluded.metadata
    WHERE conversation_turns.conversation_id = excluded.conversation_id)sql"));
  stmt.bind(1, turn.turn_id)
      .bind(2, turn.conversation_id)
      .bind(3, turn.sequence_num)
      .bind(4, to_str(turn.origin))
      .bind(5, to_str(turn.status))
      .bind(6, turn.started_at)
      .bind(7, turn.completed_at)
      .bind(8, metadata_to_json(turn.metadata));
  QZ_TRY(stmt.run());
  if (sqlite3_changes(conn) > 0) return {};

  auto owner = QZ_TRY(sqlite::Statement::prepare(conn, "SELECT conversation_id FROM conversation_turns WHERE turn_id = ?1"));
  owner.bind(1, turn.turn_id);
  std::string owner_id = QZ_TRY(owner.step()) ? owner.text(0) : std::string();
  return db_fail(DbError::invalid_transcript_record(
      fmt::format("turn {} belongs to conversation {}, not {}", turn.turn_id, owner_id, turn.conversation_id)));
}

DbResult<std::unordered_map<std::string, ConversationTurnRecord>> Database::existing_conversation_turns(
    std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn_, fmt::format("SELECT {} FROM conversation_turns t WHERE t.conversation_id = ?1", rows::kTurnColumns)));
  stmt.bind(1, conversation_id);
  std::unordered_map<std::string, ConversationTurnRecord> turns;
  while (QZ_TRY(stmt.step())) {
    ConversationTurnRecord turn = QZ_TRY(rows::turn_from_row(stmt));
    std::string id = turn.turn_id;
    turns.emplace(std::move(id), std::move(turn));
  }
  return turns;
}

DbResult<void> Database::diff_apply_conversation_turns(
    std::string_view conversation_id, std::span<const ConversationTurnRecord> incoming,
    const std::unordered_map<std::string, ConversationTurnRecord>& existing) {
  std::unordered_set<std::string_view> incoming_ids;
  for (const auto& turn : incoming) incoming_ids.insert(turn.turn_id);

  auto del = QZ_TRY(
      sqlite::Statement::prepare(conn_, "DELETE FROM conversation_turns WHERE conversation_id = ?1 AND turn_id = ?2"));
  for (const auto& [id, turn] : existing) {
    if (incoming_ids.contains(id)) continue;
    del.reset();
    del.bind(1, conversation_id).bind(2, id);
    QZ_TRY(del.run());
  }
  if (incoming.empty()) return {};
  if (existing.empty()) {
    for (const auto& turn : incoming) QZ_TRY(insert_or_update_turn(conn_, turn));
    return {};
  }

  // Moving turns are parked at -1, -2, ... first, so that no rewrite below
  // meets a row still holding its old position.
  std::vector<const ConversationTurnRecord*> changed;
  int32_t parking = 0;
  auto park = QZ_TRY(sqlite::Statement::prepare(conn_, "UPDATE conversation_turns SET sequence_num = ?2 WHERE turn_id = ?1"));
  for (const auto& turn : incoming) {
    auto stored = existing.find(turn.turn_id);
    if (stored == existing.end() || stored->second == turn) continue;
    if (stored->second.sequence_num != turn.sequence_num) {
      park.reset();
      park.bind(1, turn.turn_id).bind(2, --parking);
      QZ_TRY(park.run());
    }
    changed.push_back(&turn);
  }

  auto rewrite = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    UPDATE conversation_turns SET conversation_id = ?2, sequence_num = ?3, origin = ?4, status = ?5,
      started_at = ?6, completed_at = ?7, metadata = ?8
    WHERE turn_id = ?1)sql"));
  for (const ConversationTurnRecord* turn : changed) {
    rewrite.reset();
    rewrite.bind(1, turn->turn_id)
        .bind(2, turn->conversation_id)
        .bind(3, turn->sequence_num)
        .bind(4, to_str(turn->origin))
        .bind(5, to_str(turn->status))
        .bind(6, turn->started_at)
        .bind(7, turn->completed_at)
        .bind(8, metadata_to_json(turn->metadata));
    QZ_TRY(rewrite.run());
  }

  for (const auto& turn : incoming)
    if (!existing.contains(turn.turn_id)) QZ_TRY(insert_or_update_turn(conn_, turn));
  return {};
}

}  // namespace qz_db
