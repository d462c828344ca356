#include "conversation_runtime/rows.h"

#include <limits>

namespace qz_db {

DbResult<std::optional<util::Json>> metadata_from_json(const std::optional<std::string>& text) {
  if (!text) return std::optional<util::Json>();
  auto parsed = util::json::parse(*text);
  if (!parsed) return db_fail(DbError::serialization(parsed.error().to_string()));
  return std::optional<util::Json>(std::move(*parsed));
}

std::optional<std::string> metadata_to_json(const std::optional<util::Json>& value) {
  if (!value) return std::nullopt;
  return util::json::to_compact(*value);
}

namespace rows {
namespace {

int32_t int32_column(const sqlite::Statement& row, int column) {
  return static_cast<int32_t>(row.int64(column));
}

}  // namespace

DbResult<std::optional<util::Json>> metadata_column(const sqlite::Statement& row, int column) {
  auto value = metadata_from_json(row.opt_text(column));
  if (!value) return db_fail(DbError::column_conversion(column, std::move(value).error()));
  return value;
}

DbResult<CanonicalConversationRecord> canonical_conversation_from_row(const sqlite::Statement& row) {
  CanonicalConversationRecord record;
  record.conversation_id = row.text(0);
  record.root_conversation_id = row.opt_text(1).value_or(record.conversation_id);
  if (!row.is_null(4)) record.branch_kind = QZ_TRY(stored_column<ConversationBranchKind>(row, 4));
  record.parent_conversation_id = row.opt_text(2);
  record.provider_key = row.text(3);
  record.created_at = row.int64(5);
  record.updated_at = row.int64(6);
  record.metadata = QZ_TRY(metadata_column(row, 7));
  return record;
}

DbResult<ConversationTurnRecord> turn_from_row(const sqlite::Statement& row) {
  ConversationTurnRecord turn;
  turn.origin = QZ_TRY(stored_column<ConversationTurnOrigin>(row, 3));
  turn.status = QZ_TRY(stored_column<ConversationTurnStatus>(row, 4));
  turn.turn_id = row.text(0);
  turn.conversation_id = row.text(1);
  turn.sequence_num = int32_column(row, 2);
  turn.started_at = row.opt_int64(5);
  turn.completed_at = row.opt_int64(6);
  turn.metadata = QZ_TRY(metadata_column(row, 7));
  return turn;
}

DbResult<ConversationTranscriptItemRecord> item_from_row(const sqlite::Statement& row) {
  ConversationTranscriptItemRecord item;
  item.kind = QZ_TRY(stored_column<ConversationTranscriptItemKind>(row, 3));
  item.item_id = row.text(0);
  item.turn_id = row.text(1);
  item.sequence_num = int32_column(row, 2);
  item.provider_message_id = row.opt_text(4);
  item.provider_tool_call_id = row.opt_text(5);
  item.body = row.opt_text(6);
  item.metadata = QZ_TRY(metadata_column(row, 7));
  item.asset_id = row.opt_text(8);
  return item;
}

}  // namespace rows
}  // namespace qz_db
