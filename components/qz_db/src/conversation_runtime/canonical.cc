// Canonical conversations and the bindings that tie agent programs' own
// identifiers to them.

#include <fmt/format.h>

#include "conversation_runtime/rows.h"

namespace qz_db {

DbResult<void> Database::upsert_canonical_conversation(const CanonicalConversationRecord& record) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    INSERT INTO conversations (conversation_id, root_conversation_id, parent_conversation_id, provider_key,
                               branch_kind, created_at, updated_at, metadata)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
    ON CONFLICT(conversation_id) DO UPDATE SET
      root_conversation_id = excluded.root_conversation_id,
      parent_conversation_id = excluded.parent_conversation_id,
      provider_key = excluded.provider_key,
      branch_kind = excluded.branch_kind,
      updated_at = excluded.updated_at,
      metadata = excluded.metadata)sql"));
  stmt.bind(1, record.conversation_id)
      .bind(2, record.root_conversation_id)
      .bind(3, record.parent_conversation_id)
      .bind(4, record.provider_key)
      .bind(5, to_str(record.branch_kind))
      .bind(6, record.created_at)
      .bind(7, record.updated_at)
      .bind(8, metadata_to_json(record.metadata));
  return stmt.run();
}

DbResult<std::optional<CanonicalConversationRecord>> Database::get_canonical_conversation(
    std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn_, fmt::format("SELECT {} FROM conversations c WHERE c.conversation_id = ?1", rows::kCanonicalColumns)));
  stmt.bind(1, conversation_id);
  if (!QZ_TRY(stmt.step())) return std::optional<CanonicalConversationRecord>();
  return QZ_TRY(rows::canonical_conversation_from_row(stmt));
}

DbResult<std::optional<CanonicalConversationRecord>> Database::resolve_conversation_by_binding(
    std::string_view provider_key, ConversationBindingKind kind, std::string_view binding_value) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn_, fmt::format("SELECT {} FROM conversation_bindings b "
                         "JOIN conversations c ON c.conversation_id = b.conversation_id "
                         "WHERE b.provider_key = ?1 AND b.binding_kind = ?2 AND b.binding_value = ?3 LIMIT 1",
                         rows::kCanonicalColumns)));
  stmt.bind(1, provider_key).bind(2, to_str(kind)).bind(3, binding_value);
  if (!QZ_TRY(stmt.step())) return std::optional<CanonicalConversationRecord>();
  return QZ_TRY(rows::canonical_conversation_from_row(stmt));
}

DbResult<void> Database::upsert_conversation_binding(const ConversationBindingRecord& record) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    INSERT INTO conversation_bindings (conversation_id, provider_key, binding_kind, binding_value, status,
                                       created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
    ON CONFLICT(provider_key, binding_kind, binding_value) DO UPDATE SET
      conversation_id = excluded.conversation_id,
      status = excluded.status,
      updated_at = excluded.updated_at)sql"));
  stmt.bind(1, record.conversation_id)
      .bind(2, record.provider_key)
      .bind(3, to_str(record.binding_kind))
      .bind(4, record.binding_value)
      .bind(5, to_str(record.status))
      .bind(6, record.created_at)
      .bind(7, record.updated_at);
  return stmt.run();
}

DbResult<std::vector<ConversationBindingRecord>> Database::list_conversation_bindings(
    std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT conversation_id, provider_key, binding_kind, binding_value, status, created_at, updated_at
    FROM conversation_bindings
    WHERE conversation_id = ?1
    ORDER BY updated_at DESC, binding_kind ASC, binding_value ASC)sql"));
  stmt.bind(1, conversation_id);
  std::vector<ConversationBindingRecord> bindings;
  while (QZ_TRY(stmt.step())) {
    ConversationBindingRecord& b = bindings.emplace_back();
    b.conversation_id = stmt.text(0);
    b.provider_key = stmt.text(1);
    b.binding_kind = QZ_TRY(parse_stored<ConversationBindingKind>(stmt.text(2)));
    b.binding_value = stmt.text(3);
    b.status = QZ_TRY(parse_stored<ConversationBindingStatus>(stmt.text(4)));
    b.created_at = stmt.int64(5);
    b.updated_at = stmt.int64(6);
  }
  return bindings;
}

DbResult<std::vector<CanonicalConversationRecord>> Database::list_canonical_conversations_by_scope(
    ConversationScopeKind scope_kind, std::string_view scope_ref, int64_t limit) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn_, fmt::format(R"sql(
    SELECT DISTINCT {}
    FROM conversations c
    JOIN conversation_aliases a ON a.conversation_id = c.conversation_id
    LEFT JOIN conversation_state_cache s ON s.conversation_id = c.conversation_id
    WHERE a.scope_kind = ?1 AND a.scope_ref = ?2 AND a.alias_value LIKE 'conversation:%'
    ORDER BY COALESCE(s.updated_at, c.updated_at) DESC, c.created_at DESC, c.conversation_id DESC
    LIMIT ?3)sql",
                         rows::kCanonicalColumns)));
  stmt.bind(1, to_str(scope_kind)).bind(2, scope_ref).bind(3, limit);
  std::vector<CanonicalConversationRecord> records;
  while (QZ_TRY(stmt.step())) records.push_back(QZ_TRY(rows::canonical_conversation_from_row(stmt)));
  return records;
}

}  // namespace qz_db
