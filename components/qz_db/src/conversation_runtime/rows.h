#pragma once
// Row readers shared by the queries of the conversation store. A stored
// name or JSON text that cannot be read is a column-conversion failure
// (`Sqlite` with the cause attached).

#include "qz_db/database.h"
#include "sqlite.h"

namespace qz_db::rows {

// Eight columns in the order of `conversations`' record: conversation_id,
// root_conversation_id, parent_conversation_id, provider_key, branch_kind,
// created_at, updated_at, metadata.
inline constexpr const char* kCanonicalColumns =
    "c.conversation_id, c.root_conversation_id, c.parent_conversation_id, c.provider_key, c.branch_kind, "
    "c.created_at, c.updated_at, c.metadata";
DbResult<CanonicalConversationRecord> canonical_conversation_from_row(const sqlite::Statement& row);

// The eight columns of `conversation_turns` in table order.
inline constexpr const char* kTurnColumns =
    "t.turn_id, t.conversation_id, t.sequence_num, t.origin, t.status, t.started_at, t.completed_at, t.metadata";
DbResult<ConversationTurnRecord> turn_from_row(const sqlite::Statement& row);

// The nine columns of `conversation_transcript_items` in table order.
inline constexpr const char* kItemColumns =
    "i.item_id, i.turn_id, i.sequence_num, i.kind, i.provider_message_id, i.provider_tool_call_id, i.body, "
    "i.metadata, i.asset_id";
DbResult<ConversationTranscriptItemRecord> item_from_row(const sqlite::Statement& row);

// The metadata rule for column `column` of the row.
DbResult<std::optional<util::Json>> metadata_column(const sqlite::Statement& row, int column);

// A stored name in column `column`, as a column-conversion failure when unknown.
template <class E>
DbResult<E> stored_column(const sqlite::Statement& row, int column) {
  auto parsed = parse_stored<E>(row.text(column));
  if (!parsed) return db_fail(DbError::column_conversion(column, std::move(parsed).error()));
  return *parsed;
}

}  // namespace qz_db::rows
