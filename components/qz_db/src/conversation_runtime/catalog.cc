// The per-conversation state cache, the history catalogue of a scope, the
// embedding backlog, the pruning of empty shells and storage statistics.

#include <limits>

#include "qz_db/conversation_legacy_repair.h"
#include "conversation_runtime/rows.h"
#include "util/json.h"

namespace qz_db {
namespace {

// A conversation that holds nothing: no messages (new or legacy), no item in
// any turn and no first-paint message list.
constexpr const char* kEmptyShellCondition = R"sql(
  NOT EXISTS (SELECT 1 FROM conversation_messages m WHERE m.conversation_id = c.conversation_id)
  AND NOT EXISTS (SELECT 1 FROM chat_messages cm WHERE cm.session_id = c.conversation_id)
  AND NOT EXISTS (
    SELECT 1 FROM conversation_turns t JOIN conversation_transcript_items i ON i.turn_id = t.turn_id
    WHERE t.conversation_id = c.conversation_id)
  AND NOT EXISTS (
    SELECT 1 FROM conversation_state_cache s
    WHERE s.conversation_id = c.conversation_id
      AND s.first_paint_messages_json IS NOT NULL
      AND trim(s.first_paint_messages_json) NOT IN ('', '[]'))
)sql";

// LIKE pattern for "the reference followed by '::' and anything", with the
// reference's own wildcards escaped.
std::string nested_scope_pattern(std::string_view scope_ref) {
  std::string pattern;
  pattern.reserve(scope_ref.size() + 3);
  for (char ch : scope_ref) {
    if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
    pattern += ch;
  }
  pattern += "::%";
  return pattern;
}

DbResult<uint64_t> count_query(sqlite3* conn, const std::string& sql) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn, sql));
  if (!QZ_TRY(stmt.step())) return uint64_t{0};
  int64_t n = stmt.int64(0);
  if (n < 0) return db_fail(DbError::invalid_count_value(n));
  return static_cast<uint64_t>(n);
}

}  // namespace

DbResult<std::optional<ConversationStateCacheRecord>> Database::get_conversation_state_cache(
    std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT conversation_id, cached_title, preview_text, first_paint_messages_json, last_resume_provider_session_id,
           last_seen_model_id, updated_at
    FROM conversation_state_cache WHERE conversation_id = ?1)sql"));
  stmt.bind(1, conversation_id);
  if (!QZ_TRY(stmt.step())) return std::optional<ConversationStateCacheRecord>();
  return std::optional<ConversationStateCacheRecord>(ConversationStateCacheRecord{
      .conversation_id = stmt.text(0),
      .cached_title = stmt.opt_text(1),
      .preview_text = stmt.opt_text(2),
      .first_paint_messages_json = stmt.opt_text(3),
      .last_resume_provider_session_id = stmt.opt_text(4),
      .last_seen_model_id = stmt.opt_text(5),
      .updated_at = stmt.int64(6),
  });
}

DbResult<void> Database::upsert_conversation_state_cache(const ConversationStateCacheRecord& r) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    INSERT INTO conversation_state_cache (conversation_id, cached_title, preview_text, first_paint_messages_json,
                                          last_resume_provider_session_id, last_seen_model_id, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
    ON CONFLICT(conversation_id) DO UPDATE SET
      cached_title = excluded.cached_title,
      preview_text = excluded.preview_text,
      first_paint_messages_json = excluded.first_paint_messages_json,
      last_resume_provider_session_id = excluded.last_resume_provider_session_id,
      last_seen_model_id = excluded.last_seen_model_id,
      updated_at = excluded.updated_at)sql"));
  stmt.bind(1, r.conversation_id)
      .bind(2, r.cached_title)
      .bind(3, r.preview_text)
      .bind(4, r.first_paint_messages_json)
      .bind(5, r.last_resume_provider_session_id)
      .bind(6, r.last_seen_model_id)
      .bind(7, r.updated_at);
  return stmt.run();
}

DbResult<std::vector<ConversationCatalogRow>> Database::list_conversation_catalog_by_scope_with_message_filter(
    ConversationScopeKind scope_kind, std::string_view scope_ref, bool include_nested_scopes, int64_t limit,
    bool content_only) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    WITH candidates AS (
      SELECT DISTINCT a.conversation_id
      FROM conversation_aliases a INDEXED BY idx_conversation_aliases_scope_conversation
      WHERE a.scope_kind = ?1
        AND a.alias_value LIKE 'conversation:%'
        AND (a.scope_ref = ?2 OR (?3 IS NOT NULL AND a.scope_ref LIKE ?3 ESCAPE '\'))
    ),
    rows AS (
      SELECT c.conversation_id, c.provider_key, COALESCE(c.root_conversation_id, c.conversation_id) AS root_id,
             c.parent_conversation_id, s.cached_title, s.preview_text, c.created_at,
             COALESCE(s.updated_at, c.updated_at) AS row_updated_at,
             (SELECT COUNT(*) FROM conversation_messages m WHERE m.conversation_id = c.conversation_id) AS messages,
             (SELECT COUNT(*) FROM conversation_turns t
               WHERE t.conversation_id = c.conversation_id
                 AND EXISTS (SELECT 1 FROM conversation_transcript_items i WHERE i.turn_id = t.turn_id)) AS turns
      FROM candidates k
      JOIN conversations c ON c.conversation_id = k.conversation_id
      LEFT JOIN conversation_state_cache s ON s.conversation_id = c.conversation_id
      WHERE ?4 = 0
         OR EXISTS (SELECT 1 FROM conversation_messages m WHERE m.conversation_id = c.conversation_id LIMIT 1)
         OR EXISTS (SELECT 1 FROM conversation_turns t JOIN conversation_transcript_items i ON i.turn_id = t.turn_id
                    WHERE t.conversation_id = c.conversation_id LIMIT 1)
    )
    SELECT conversation_id, provider_key, root_id, parent_conversation_id, cached_title, preview_text,
           CASE WHEN messages > 0 THEN messages ELSE turns END, row_updated_at
    FROM rows
    ORDER BY row_updated_at DESC, created_at DESC, conversation_id DESC
    LIMIT ?5)sql"));
  stmt.bind(1, to_str(scope_kind)).bind(2, scope_ref);
  if (include_nested_scopes) {
    stmt.bind(3, nested_scope_pattern(scope_ref));
  } else {
    stmt.bind_null(3);
  }
  stmt.bind(4, int64_t{content_only ? 1 : 0}).bind(5, limit);
  std::vector<ConversationCatalogRow> rows;
  while (QZ_TRY(stmt.step())) {
    int64_t count = stmt.int64(6);
    if (count < 0) return db_fail(DbError::invalid_count_value(count));
    rows.push_back(ConversationCatalogRow{
        .conversation_id = stmt.text(0),
        .provider_key = stmt.text(1),
        .root_conversation_id = stmt.text(2),
        .parent_conversation_id = stmt.opt_text(3),
        .cached_title = stmt.opt_text(4),
        .preview_text = stmt.opt_text(5),
        .message_count = static_cast<uint64_t>(count),
        .updated_at = stmt.int64(7),
    });
  }
  return rows;
}

DbResult<std::vector<std::string>> Database::list_conversations_with_unembedded_transcript_items(int64_t limit) {
  // Ordered by the conversation's last activity, newest first: a long or
  // never-embeddable old conversation cannot keep newer ones out of the
  // limit.
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn_, R"sql(
    SELECT c.conversation_id
    FROM conversations c
    LEFT JOIN conversation_state_cache s ON s.conversation_id = c.conversation_id
    WHERE EXISTS (
      SELECT 1
      FROM conversation_turns t
      JOIN conversation_transcript_items i ON i.turn_id = t.turn_id
      WHERE t.conversation_id = c.conversation_id
        AND i.kind IN ('user_message', 'assistant_text')
        AND NOT EXISTS (
          SELECT 1 FROM embedding_refs e
          WHERE e.ref_type = 'conversation_message' AND e.ref_id = COALESCE(i.provider_message_id, i.item_id)))
    ORDER BY COALESCE(s.updated_at, c.updated_at) DESC, c.conversation_id DESC
    LIMIT ?1)sql"));
  stmt.bind(1, limit);
  std::vector<std::string> ids;
  while (QZ_TRY(stmt.step())) ids.push_back(stmt.text(0));
  return ids;
}

DbResult<EmptyConversationPruneReport> Database::prune_legacy_empty_conversation_shells(
    const std::unordered_set<std::string>& protected_ids, uint64_t limit) {
  if (limit == 0) return EmptyConversationPruneReport{};
  uint64_t fetch = limit > std::numeric_limits<uint64_t>::max() - protected_ids.size()
                       ? std::numeric_limits<uint64_t>::max()
                       : limit + protected_ids.size();
  auto candidates = QZ_TRY(sqlite::Statement::prepare(
      conn_, std::string("SELECT c.conversation_id FROM conversations c WHERE ") + kEmptyShellCondition + " LIMIT ?1"));
  candidates.bind(1, fetch > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                         ? std::numeric_limits<int64_t>::max()
                         : static_cast<int64_t>(fetch));
  uint64_t candidate_count = 0;
  util::Json chosen = util::Json::array();
  while (QZ_TRY(candidates.step())) {
    ++candidate_count;
    std::string id = candidates.text(0);
    if (protected_ids.contains(id) || chosen.size() >= limit) continue;
    chosen.push_back(std::move(id));
  }
  if (chosen.empty()) return EmptyConversationPruneReport{.candidate_count = candidate_count, .deleted_count = 0};

  // The ids travel as one bound JSON array.
  auto del = QZ_TRY(sqlite::Statement::prepare(
      conn_, "DELETE FROM conversations WHERE conversation_id IN (SELECT value FROM json_each(?1))"));
  del.bind(1, util::json::to_compact(chosen));
  QZ_TRY(del.run());
  return EmptyConversationPruneReport{.candidate_count = candidate_count,
                                      .deleted_count = static_cast<uint64_t>(sqlite3_changes(conn_))};
}

DbResult<DatabaseStorageStats> Database::storage_stats() {
  DatabaseStorageStats stats;
  stats.page_size = QZ_TRY(count_query(conn_, "PRAGMA page_size"));
  stats.page_count = QZ_TRY(count_query(conn_, "PRAGMA page_count"));
  stats.freelist_count = QZ_TRY(count_query(conn_, "PRAGMA freelist_count"));
  stats.conversation_count = QZ_TRY(count_query(conn_, "SELECT COUNT(*) FROM conversations"));
  stats.conversation_message_count = QZ_TRY(count_query(conn_, "SELECT COUNT(*) FROM conversation_messages"));
  stats.conversation_alias_count = QZ_TRY(count_query(conn_, "SELECT COUNT(*) FROM conversation_aliases"));
  stats.empty_conversation_count = QZ_TRY(
      count_query(conn_, std::string("SELECT COUNT(*) FROM conversations c WHERE ") + kEmptyShellCondition));
  stats.trimmable_view_state_count = QZ_TRY(conversation_legacy_repair::trimmable_conversation_view_state_count_for_repair(conn_));
  stats.trimmable_view_state_bytes =
      QZ_TRY(conversation_legacy_repair::estimated_trimmed_conversation_view_state_bytes_for_repair(conn_));
  return stats;
}

}  // namespace qz_db
