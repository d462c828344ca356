// Whole-transcript snapshots: validation, the generation check, and minimal
// writes of turns, items and assets in one transaction.

#include <chrono>
#include <unordered_set>

#include <fmt/format.h>

#include "conversation_runtime/rows.h"
#include "util/log.h"

namespace qz_db {
namespace {

// A stored generation this far ahead of the wall clock was written before
// the clock stepped back; it cannot order the snapshots taken since.
constexpr int64_t kGenerationClockSlackMs = 10'000;

int64_t now_unix_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

DbResult<std::optional<std::string>> asset_owner(sqlite3* conn, std::string_view asset_id) {
  auto stmt =
      QZ_TRY(sqlite::Statement::prepare(conn, "SELECT conversation_id FROM conversation_assets WHERE asset_id = ?1"));
  stmt.bind(1, asset_id);
  if (!QZ_TRY(stmt.step())) return std::optional<std::string>();
  return std::optional<std::string>(stmt.text(0));
}

DbResult<std::optional<int64_t>> stored_generation(sqlite3* conn, std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn, "SELECT generation FROM conversation_transcript_state WHERE conversation_id = ?1"));
  stmt.bind(1, conversation_id);
  if (!QZ_TRY(stmt.step())) return std::optional<int64_t>();
  return std::optional<int64_t>(stmt.int64(0));
}

}  // namespace

DbResult<bool> Database::replace_conversation_transcript_snapshot(
    std::string_view conversation_id, std::span<const ConversationTurnRecord> turns,
    std::span<const ConversationTranscriptItemRecord> items) {
  return replace_conversation_transcript_snapshot_impl(conversation_id, turns, items, std::nullopt, {});
}

DbResult<bool> Database::replace_conversation_transcript_snapshot_impl(
    std::string_view conversation_id, std::span<const ConversationTurnRecord> turns,
    std::span<const ConversationTranscriptItemRecord> items, std::optional<int64_t> expected_generation,
    std::span<const ConversationAssetRecord> assets) {
  const std::string c(conversation_id);
  std::unordered_set<std::string_view> turn_ids;
  for (const auto& turn : turns) {
    if (turn.conversation_id != c) {
      return db_fail(DbError::invalid_transcript_record(
          fmt::format("turn {} belongs to conversation {}, not {}", turn.turn_id, turn.conversation_id, c)));
    }
    turn_ids.insert(turn.turn_id);
  }
  for (const auto& item : items) {
    if (!turn_ids.contains(item.turn_id)) {
      return db_fail(DbError::invalid_transcript_record(
          fmt::format("item {} references unknown turn {} for conversation {}", item.item_id, item.turn_id, c)));
    }
  }
  std::unordered_set<std::string_view> provided;
  for (const auto& asset : assets) {
    if (asset.conversation_id != c) {
      return db_fail(DbError::invalid_transcript_record(
          fmt::format("asset {} belongs to conversation {}, not {}", asset.asset_id, asset.conversation_id, c)));
    }
    if (!provided.insert(asset.asset_id).second) {
      return db_fail(DbError::invalid_transcript_record(
          fmt::format("duplicate asset {} for conversation {}", asset.asset_id, c)));
    }
  }
  std::unordered_set<std::string> keep;
  for (std::string_view id : provided) keep.emplace(id);
  for (const auto& item : items)
    if (item.asset_id) keep.insert(*item.asset_id);

  auto tx = QZ_TRY(sqlite::Transaction::begin(conn_, expected_generation ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"));
  auto stored = QZ_TRY(stored_generation(conn_, c));
  if (expected_generation && stored && *stored >= *expected_generation) {
    if (*stored <= now_unix_ms() + kGenerationClockSlackMs) {
      QZ_TRY(tx.commit());
      return false;
    }
    QZ_WARN("stored transcript generation {} of {} is ahead of the clock; accepting generation {}", *stored, c,
            *expected_generation);
  }
  if (!expected_generation && stored) {
    // Without a number the snapshot cannot be shown to be newer than the
    // numbered one already stored.
    QZ_INFO("kept numbered transcript {} (generation {}) over an unnumbered snapshot", c, *stored);
    QZ_TRY(tx.commit());
    return false;
  }

  std::unordered_set<std::string_view> confirmed;
  for (const auto& item : items) {
    if (!item.asset_id || provided.contains(*item.asset_id) || confirmed.contains(*item.asset_id)) continue;
    auto owner = QZ_TRY(asset_owner(conn_, *item.asset_id));
    if (!owner) {
      return db_fail(DbError::invalid_transcript_record(fmt::format(
          "item {} references unknown asset {} for conversation {}", item.item_id, *item.asset_id, c)));
    }
    if (*owner != c) {
      return db_fail(DbError::invalid_transcript_record(fmt::format(
          "item {} references asset {} owned by conversation {}, not {}", item.item_id, *item.asset_id, *owner, c)));
    }
    confirmed.insert(*item.asset_id);
  }
  for (const auto& asset : assets) {
    auto owner = QZ_TRY(asset_owner(conn_, asset.asset_id));
    if (owner && *owner != c) {
      return db_fail(DbError::invalid_transcript_record(
          fmt::format("asset {} already belongs to conversation {}, not {}", asset.asset_id, *owner, c)));
    }
  }

  auto existing_turns = QZ_TRY(existing_conversation_turns(c));
  QZ_TRY(diff_apply_conversation_turns(c, turns, existing_turns));
  auto existing_items = QZ_TRY(existing_conversation_transcript_items(c));
  QZ_TRY(delete_stale_conversation_assets(c, keep));
  for (const auto& asset : assets) QZ_TRY(insert_or_update_conversation_asset(conn_, asset));
  QZ_TRY(diff_apply_conversation_transcript_items(items, existing_items));

  if (expected_generation) {
    auto state = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
      INSERT INTO conversation_transcript_state (conversation_id, generation, updated_at) VALUES (?1, ?2, ?3)
      ON CONFLICT(conversation_id) DO UPDATE SET generation = excluded.generation, updated_at = excluded.updated_at)sql"));
    state.bind(1, c).bind(2, *expected_generation).bind(3, now_unix_ms());
    QZ_TRY(state.run());
  }
  QZ_TRY(tx.commit());
  return true;
}

DbResult<std::unordered_map<std::string, ConversationTranscriptItemRecord>>
Database::existing_conversation_transcript_items(std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn_, fmt::format("SELECT {} FROM conversation_transcript_items i "
                         "JOIN conversation_turns t ON t.turn_id = i.turn_id WHERE t.conversation_id = ?1",
                         rows::kItemColumns)));
  stmt.bind(1, conversation_id);
  std::unordered_map<std::string, ConversationTranscriptItemRecord> items;
  while (QZ_TRY(stmt.step())) {
    ConversationTranscriptItemRecord item = QZ_TRY(rows::item_from_row(stmt));
    std::string id = item.item_id;
    items.emplace(std::move(id), std::move(item));
  }
  return items;
}

DbResult<void> Database::diff_apply_conversation_transcript_items(
    std::span<const ConversationTranscriptItemRecord> incoming,
    const std::unordered_map<std::string, ConversationTranscriptItemRecord>& existing) {
  std::unordered_set<std::string_view> incoming_ids;
  for (const auto& item : incoming) incoming_ids.insert(item.item_id);
  auto del = QZ_TRY(sqlite::Statement::prepare(conn_, "DELETE FROM conversation_transcript_items WHERE item_id = ?1"));
  for (const auto& [id, item] : existing) {
    if (incoming_ids.contains(id)) continue;
    del.reset();
    del.bind(1, id);
    QZ_TRY(del.run());
  }
  if (incoming.empty()) return {};
  if (existing.empty()) {
    for (const auto& item : incoming) QZ_TRY(insert_or_update_transcript_item(conn_, item));
    return {};
  }

  std::vector<const ConversationTranscriptItemRecord*> changed;
  int32_t parking = 0;
  auto park = QZ_TRY(
      sqlite::Statement::prepare(conn_, "UPDATE conversation_transcript_items SET sequence_num = ?2 WHERE item_id = ?1"));
  for (const auto& item : incoming) {
    auto stored = existing.find(item.item_id);
    if (stored == existing.end() || stored->second == item) continue;
    if (stored->second.turn_id != item.turn_id || stored->second.sequence_num != item.sequence_num) {
      park.reset();
      park.bind(1, item.item_id).bind(2, --parking);
      QZ_TRY(park.run());
    }
    changed.push_back(&item);
  }

  auto rewrite = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    UPDATE conversation_transcript_items SET turn_id = ?2, sequence_num = ?3, kind = ?4, provider_message_id = ?5,
      provider_tool_call_id = ?6, body = ?7, metadata = ?8, asset_id = ?9
    WHERE item_id = ?1)sql"));
  for (const ConversationTranscriptItemRecord* item : changed) {
    rewrite.reset();
    rewrite.bind(1, item->item_id)
        .bind(2, item->turn_id)
        .bind(3, item->sequence_num)
        .bind(4, to_str(item->kind))
        .bind(5, item->provider_message_id)
        .bind(6, item->provider_tool_call_id)
        .bind(7, item->body)
        .bind(8, metadata_to_json(item->metadata))
        .bind(9, item->asset_id);
    QZ_TRY(rewrite.run());
  }

  for (const auto& item : incoming)
    if (!existing.contains(item.item_id)) QZ_TRY(insert_or_update_transcript_item(conn_, item));
  return {};
}

DbResult<void> insert_or_update_transcript_item(sqlite3* conn, const ConversationTranscriptItemRecord& item) {
  // Keyed by id: an item never silently replaces another item at its
  // position (that is a constraint failure), and an id owned by another
  // conversation's turn is refused.
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn, R"sql(
    INSERT INTO conversation_transcript_items (item_id, turn_id, sequence_num, kind, provider_message_id,
                                               provider_tool_call_id, body, metadata, asset_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)
    ON CONFLICT(item_id) DO UPDATE SET
      turn_id = excluded.turn_id,
      sequence_num = excluded.sequence_num,
      kind = excluded.kind,
      provider_message_id = excluded.provider_message_id,
      provider_tool_call_id = excluded.provider_tool_call_id,
      body = excluded.body,
      metadata = excluded.metadata,
      asset_id = excluded.asset_id
    WHERE (SELECT conversation_id FROM conversation_turns WHERE turn_id = conversation_transcript_items.turn_id)
        = (SELECT conversation_id FROM conversation_turns WHERE turn_id = excluded.turn_id))sql"));
  stmt.bind(1, item.item_id)
      .bind(2, item.turn_id)
      .bind(3, item.sequence_num)
      .bind(4, to_str(item.kind))
      .bind(5, item.provider_message_id)
      .bind(6, item.provider_tool_call_id)
      .bind(7, item.body)
      .bind(8, metadata_to_json(item.metadata))
      .bind(9, item.asset_id);
  QZ_TRY(stmt.run());
  if (sqlite3_changes(conn) > 0) return {};
  return db_fail(DbError::invalid_transcript_record(
      fmt::format("item {} belongs to another conversation's turn", item.item_id)));
}

DbResult<void> insert_or_update_conversation_asset(sqlite3* conn, const ConversationAssetRecord& asset) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn, R"sql(
    INSERT INTO conversation_assets (asset_id, conversation_id, kind, mime_type, file_name, byte_len, content_hash,
                                     bytes, created_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)
    ON CONFLICT(asset_id) DO UPDATE SET
      conversation_id = excluded.conversation_id,
      kind = excluded.kind,
      mime_type = excluded.mime_type,
      file_name = excluded.file_name,
      byte_len = excluded.byte_len,
      content_hash = excluded.content_hash,
      bytes = excluded.bytes,
      created_at = excluded.created_at)sql"));
  stmt.bind(1, asset.asset_id)
      .bind(2, asset.conversation_id)
      .bind(3, asset.kind)
      .bind(4, asset.mime_type)
      .bind(5, asset.file_name)
      .bind(6, asset.byte_len)
      .bind(7, asset.content_hash)
      .bind_blob(8, asset.bytes)
      .bind(9, asset.created_at);
  return stmt.run();
}

DbResult<void> Database::delete_stale_conversation_assets(std::string_view conversation_id,
                                                          const std::unordered_set<std::string>& keep) {
  std::vector<std::string> ids;
  {
    auto list =
        QZ_TRY(sqlite::Statement::prepare(conn_, "SELECT asset_id FROM conversation_assets WHERE conversation_id = ?1"));
    list.bind(1, conversation_id);
    while (QZ_TRY(list.step())) ids.push_back(list.text(0));
  }
  auto del = QZ_TRY(
      sqlite::Statement::prepare(conn_, "DELETE FROM conversation_assets WHERE conversation_id = ?1 AND asset_id = ?2"));
  for (const auto& id : ids) {
    if (keep.contains(id)) continue;
    del.reset();
    del.bind(1, conversation_id).bind(2, id);
    QZ_TRY(del.run());
  }
  return {};
}

DbResult<ConversationTranscript> Database::load_conversation_transcript(std::string_view conversation_id) {
  ConversationTranscript transcript;
  auto turns = QZ_TRY(sqlite::Statement::prepare(
      conn_, fmt::format("SELECT {} FROM conversation_turns t WHERE t.conversation_id = ?1 "
                         "ORDER BY t.sequence_num ASC, t.turn_id ASC",
                         rows::kTurnColumns)));
  turns.bind(1, conversation_id);
  while (QZ_TRY(turns.step())) transcript.turns.push_back(QZ_TRY(rows::turn_from_row(turns)));

  auto items = QZ_TRY(sqlite::Statement::prepare(
      conn_, fmt::format("SELECT {} FROM conversation_transcript_items i "
                         "JOIN conversation_turns t ON t.turn_id = i.turn_id WHERE t.conversation_id = ?1 "
                         "ORDER BY t.sequence_num ASC, i.sequence_num ASC, i.item_id ASC",
                         rows::kItemColumns)));
  items.bind(1, conversation_id);
  while (QZ_TRY(items.step())) transcript.items.push_back(QZ_TRY(rows::item_from_row(items)));
  return transcript;
}

DbResult<bool> Database::has_conversation_transcript_content(std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT 1 FROM conversation_turns t JOIN conversation_transcript_items i ON i.turn_id = t.turn_id
    WHERE t.conversation_id = ?1 LIMIT 1)sql"));
  stmt.bind(1, conversation_id);
  return stmt.step();
}

DbResult<std::optional<ConversationAssetRecord>> Database::load_conversation_asset_for_transcript_item(
    std::string_view conversation_id, std::string_view item_id, std::string_view asset_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT a.asset_id, a.conversation_id, a.kind, a.mime_type, a.file_name, a.byte_len, a.content_hash, a.bytes,
           a.created_at
    FROM conversation_transcript_items i
    JOIN conversation_turns t ON t.turn_id = i.turn_id
    JOIN conversation_assets a ON a.conversation_id = t.conversation_id AND a.asset_id = i.asset_id
    WHERE t.conversation_id = ?1
      AND (i.item_id = ?2 OR i.item_id = t.turn_id || ':' || ?2 OR i.item_id = ?1 || ':' || ?2)
      AND i.asset_id = ?3 AND a.asset_id = ?3
    LIMIT 1)sql"));
  stmt.bind(1, conversation_id).bind(2, item_id).bind(3, asset_id);
  if (!QZ_TRY(stmt.step())) return std::optional<ConversationAssetRecord>();
  if (stmt.column_type(7) != SQLITE_BLOB) {
    return db_fail(DbError::column_conversion(7, DbError::sqlite(SQLITE_MISMATCH, "bytes is not a BLOB")));
  }
  ConversationAssetRecord asset;
  asset.asset_id = stmt.text(0);
  asset.conversation_id = stmt.text(1);
  asset.kind = stmt.text(2);
  asset.mime_type = stmt.opt_text(3);
  asset.file_name = stmt.opt_text(4);
  asset.byte_len = stmt.int64(5);
  asset.content_hash = stmt.text(6);
  asset.bytes = stmt.blob(7);
  asset.created_at = stmt.int64(8);
  return std::optional<ConversationAssetRecord>(std::move(asset));
}

}  // namespace qz_db
