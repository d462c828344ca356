// The chat layer: conversations seen without lineage, aliases under scopes,
// and the deletion of a conversation with everything it owns.

#include <fmt/format.h>

#include "conversation_runtime/rows.h"

namespace qz_db {
namespace {

DbResult<ConversationRecord> conversation_from_row(const sqlite::Statement& row) {
  return ConversationRecord{
      .conversation_id = row.text(0),
      .provider_key = row.text(1),
      .created_at = row.int64(2),
      .updated_at = row.int64(3),
      .metadata = QZ_TRY(metadata_from_json(row.opt_text(4))),
  };
}

DbError provider_mismatch(std::string_view id, std::string_view stored, std::string_view given) {
  return DbError::not_found(fmt::format("conversation provider mismatch: {} is bound to {} (got {})", id, stored, given));
}

}  // namespace

DbResult<std::optional<ConversationRecord>> Database::get_conversation(std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn_,
      "SELECT conversation_id, provider_key, created_at, updated_at, metadata FROM conversations "
      "WHERE conversation_id = ?1"));
  stmt.bind(1, conversation_id);
  if (!QZ_TRY(stmt.step())) return std::optional<ConversationRecord>();
  return std::optional<ConversationRecord>(QZ_TRY(conversation_from_row(stmt)));
}

DbResult<void> Database::upsert_conversation(const ConversationRecord& record) {
  auto stored = QZ_TRY(get_conversation(record.conversation_id));
  if (stored && stored->provider_key != record.provider_key)
    return db_fail(provider_mismatch(record.conversation_id, stored->provider_key, record.provider_key));
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    INSERT INTO conversations (conversation_id, root_conversation_id, parent_conversation_id, provider_key,
                               branch_kind, created_at, updated_at, metadata)
    VALUES (?1, ?1, NULL, ?2, 'main', ?3, ?4, ?5)
    ON CONFLICT(conversation_id) DO UPDATE SET
      root_conversation_id = COALESCE(conversations.root_conversation_id, conversations.conversation_id),
      branch_kind = COALESCE(conversations.branch_kind, 'main'),
      updated_at = excluded.updated_at,
      metadata = excluded.metadata)sql"));
  stmt.bind(1, record.conversation_id)
      .bind(2, record.provider_key)
      .bind(3, record.created_at)
      .bind(4, record.updated_at)
      .bind(5, metadata_to_json(record.metadata));
  return stmt.run();
}

DbResult<void> Database::delete_conversation(std::string_view conversation_id) {
  auto tx = QZ_TRY(sqlite::Transaction::begin(conn_));
  std::vector<std::string> keys;
  {
    auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
      SELECT DISTINCT COALESCE(i.provider_message_id, i.item_id)
      FROM conversation_turns t JOIN conversation_transcript_items i ON i.turn_id = t.turn_id
      WHERE t.conversation_id = ?1)sql"));
    stmt.bind(1, conversation_id);
    while (QZ_TRY(stmt.step())) keys.push_back(stmt.text(0));
  }
  QZ_TRY(delete_conversation_message_embeddings_by_ref_ids(keys));
  auto del = QZ_TRY(sqlite::Statement::prepare(conn_, "DELETE FROM conversations WHERE conversation_id = ?1"));
  del.bind(1, conversation_id);
  QZ_TRY(del.run());
  return tx.commit();
}

DbResult<void> Database::attach_conversation_scope(std::string_view conversation_id, std::string_view provider_key,
                                                   ConversationScopeKind scope_kind, std::string_view scope_ref,
                                                   int64_t now) {
  return upsert_conversation_alias(ConversationAlias{
      .conversation_id = std::string(conversation_id),
      .provider_key = std::string(provider_key),
      .scope_kind = scope_kind,
      .scope_ref = std::string(scope_ref),
      .alias_value = fmt::format("conversation:{}", conversation_id),
      .created_at = now,
      .updated_at = now,
  });
}

DbResult<void> Database::upsert_conversation_alias(const ConversationAlias& alias) {
  auto stored = QZ_TRY(get_conversation(alias.conversation_id));
  if (!stored) return db_fail(DbError::not_found("conversation not found"));
  if (stored->provider_key != alias.provider_key)
    return db_fail(provider_mismatch(alias.conversation_id, stored->provider_key, alias.provider_key));

  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    INSERT INTO conversation_aliases (conversation_id, provider_key, scope_kind, scope_ref, alias_value, created_at,
                                      updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
    ON CONFLICT(provider_key, scope_kind, scope_ref, alias_value) DO UPDATE SET
      updated_at = excluded.updated_at
    WHERE conversation_aliases.conversation_id = excluded.conversation_id)sql"));
  stmt.bind(1, alias.conversation_id)
      .bind(2, alias.provider_key)
      .bind(3, to_str(alias.scope_kind))
      .bind(4, alias.scope_ref)
      .bind(5, alias.alias_value)
      .bind(6, alias.created_at)
      .bind(7, alias.updated_at);
  QZ_TRY(stmt.run());
  if (sqlite3_changes(conn_) > 0) return {};

  auto owner = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT conversation_id FROM conversation_aliases
    WHERE provider_key = ?1 AND scope_kind = ?2 AND scope_ref = ?3 AND alias_value = ?4)sql"));
  owner.bind(1, alias.provider_key).bind(2, to_str(alias.scope_kind)).bind(3, alias.scope_ref).bind(4, alias.alias_value);
  if (!QZ_TRY(owner.step())) return db_fail(DbError::sqlite(SQLITE_DONE, "Query returned no rows"));
  std::string owner_id = owner.text(0);
  if (owner_id != alias.conversation_id) {
    return db_fail(DbError::not_found(
        fmt::format("conversation alias collision: alias {} already bound to {}", alias.alias_value, owner_id)));
  }
  return {};
}

DbResult<std::optional<ConversationRecord>> Database::resolve_conversation_by_alias(std::string_view provider_key,
                                                                                    ConversationScopeKind scope_kind,
                                                                                    std::string_view scope_ref,
                                                                                    std::string_view alias_value) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT c.conversation_id, c.provider_key, c.created_at, c.updated_at, c.metadata
    FROM conversation_aliases a JOIN conversations c ON c.conversation_id = a.conversation_id
    WHERE a.provider_key = ?1 AND a.scope_kind = ?2 AND a.scope_ref = ?3 AND a.alias_value = ?4
    LIMIT 1)sql"));
  stmt.bind(1, provider_key).bind(2, to_str(scope_kind)).bind(3, scope_ref).bind(4, alias_value);
  if (!QZ_TRY(stmt.step())) return std::optional<ConversationRecord>();
  return std::optional<ConversationRecord>(QZ_TRY(conversation_from_row(stmt)));
}

}  // namespace qz_db
