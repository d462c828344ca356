#include "qz_db/conversation_legacy_repair.h"

#include <limits>

#include <fmt/format.h>

#include "qz_db/database.h"
#include "sqlite.h"
#include "util/json.h"
#include "util/log.h"

namespace qz_db {
namespace conversation_legacy_repair {
namespace {

constexpr const char* kTrimmableCondition = R"sql(
  json_valid(c.metadata)
  AND json_type(c.metadata, '$.quorvex.chat_view_state_json') = 'text'
  AND COALESCE(json_extract(c.metadata, '$.quorvex.legacy_chat_view_state_unmaterializable'), 0) = 0
  AND (
    NOT json_valid(json_extract(c.metadata, '$.quorvex.chat_view_state_json'))
    OR json_type(json_extract(c.metadata, '$.quorvex.chat_view_state_json'), '$.completed_turn_summaries') IS NOT NULL
    OR json_type(json_extract(c.metadata, '$.quorvex.chat_view_state_json'), '$.transcript_doc') IS NOT NULL)
)sql";

DbResult<util::Json> parse_metadata(std::string_view metadata) {
  auto parsed = util::json::parse(metadata);
  if (!parsed) return db_fail(DbError::serialization(parsed.error().to_string()));
  return std::move(*parsed);
}

int32_t clamp_index(size_t index) {
  return index > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                          : static_cast<int32_t>(index);
}

std::optional<std::string> string_at(const util::Json& payload, const char* key) {
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The compact text of payload[key], or of the whole payload when it is not
// an object or lacks the entry.
std::string serialized_entry(const util::Json& payload, const char* key) {
  if (payload.is_object()) {
    auto it = payload.find(key);
    if (it != payload.end()) return util::json::to_compact(*it);
  }
  return util::json::to_compact(payload);
}

std::optional<ConversationTranscriptItemRecord> item_from_variant(const std::string& variant,
                                                                  const util::Json& payload) {
  using Kind = ConversationTranscriptItemKind;
  ConversationTranscriptItemRecord item;
  if (variant == "UserMessage" || variant == "AssistantTextSegment" || variant == "AssistantThinkingSegment") {
    item.kind = variant == "UserMessage"            ? Kind::UserMessage
                : variant == "AssistantTextSegment" ? Kind::AssistantText
                                                    : Kind::AssistantThinking;
    item.provider_message_id = string_at(payload, "message_id");
    item.body = string_at(payload, "content");
  } else if (variant == "AssistantBoundary") {
    item.kind = Kind::AssistantBoundary;
  } else if (variant == "ToolCall" || variant == "ToolUpdate") {
    item.kind = variant == "ToolCall" ? Kind::ToolCall : Kind::ToolUpdate;
    item.provider_tool_call_id = string_at(payload, "tool_call_id");
    item.body = string_at(payload, "detail");
    if (variant == "ToolCall") {
      if (auto name = string_at(payload, "name")) item.metadata = util::Json{{"name", *name}};
    }
  } else if (variant == "PlanSteps") {
    item.kind = Kind::PlanSteps;
    item.body = serialized_entry(payload, "steps");
  } else if (variant == "PlanProposal") {
    item.kind = Kind::PlanProposal;
    if (payload.is_object()) {
      auto proposal = payload.find("proposal");
      if (proposal != payload.end()) {
        item.body = string_at(*proposal, "markdown");
        item.metadata = util::Json{{"proposal", *proposal}};
      }
    }
  } else if (variant == "UserInputRequest") {
    item.kind = Kind::UserInputRequest;
    if (payload.is_object()) {
      auto request = payload.find("request");
      if (request != payload.end()) item.provider_tool_call_id = string_at(*request, "request_id");
    }
    item.body = util::json::to_compact(payload);
  } else if (variant == "UserInputResolved") {
    item.kind = Kind::UserInputResolved;
    item.provider_tool_call_id = string_at(payload, "request_id");
  } else if (variant == "SystemNotice") {
    item.kind = Kind::SystemNotice;
    item.body = string_at(payload, "content");
  } else if (variant == "FilesChanged") {
    item.kind = Kind::FilesChanged;
    item.body = serialized_entry(payload, "items");
  } else {
    return std::nullopt;
  }
  return item;
}

// The bytes a rewrite of `stored` into `trimmed` saves.
uint64_t bytes_freed(std::string_view stored, const std::optional<std::string>& trimmed) {
  if (!trimmed) return stored.size();
  return trimmed->size() < stored.size() ? stored.size() - trimmed->size() : 0;
}

struct Candidate {
  std::string conversation_id;
  std::string metadata;
};

DbResult<std::vector<Candidate>> select_trimmable(sqlite3* conn, uint64_t limit) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn, std::string("SELECT c.conversation_id, c.metadata FROM conversations c WHERE ") + kTrimmableCondition +
                " ORDER BY c.conversation_id ASC LIMIT ?1"));
  stmt.bind(1, limit > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                   : static_cast<int64_t>(limit));
  std::vector<Candidate> rows;
  while (QZ_TRY(stmt.step())) rows.push_back({stmt.text(0), stmt.text(1)});
  return rows;
}

// Writes `metadata` (NULL when absent); the number of rows changed.
DbResult<uint64_t> write_metadata(sqlite3* conn, std::string_view id, const std::optional<std::string>& metadata) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn, "UPDATE conversations SET metadata = ?2 WHERE conversation_id = ?1"));
  stmt.bind(1, id).bind(2, metadata);
  QZ_TRY(stmt.run());
  return static_cast<uint64_t>(sqlite3_changes(conn));
}

struct TrimOutcome {
  uint64_t updated = 0;
  uint64_t bytes_freed = 0;
};

DbResult<TrimOutcome> trim_row(sqlite3* conn, const Candidate& row) {
  auto trimmed = QZ_TRY(trimmed_conversation_metadata_json_for_repair(row.metadata));
  if (trimmed && *trimmed == row.metadata) return TrimOutcome{};
  return TrimOutcome{.updated = QZ_TRY(write_metadata(conn, row.conversation_id, trimmed)),
                     .bytes_freed = bytes_freed(row.metadata, trimmed)};
}

DbResult<void> write_records(sqlite3* conn, const ConversationTranscript& records) {
  for (const auto& turn : records.turns) QZ_TRY(insert_or_update_turn(conn, turn));
  for (const auto& item : records.items) QZ_TRY(insert_or_update_transcript_item(conn, item));
  return {};
}

// One conversation of the back-fill; true when its records were written.
DbResult<bool> backfill_row(sqlite3* conn, const Candidate& row) {
  auto snapshot = QZ_TRY(legacy_chat_view_state_snapshot_json_for_repair(row.metadata));
  bool durable = QZ_TRY(conversation_has_durable_transcript_content_for_repair(conn, row.conversation_id));
  if (durable) {
    QZ_TRY(trim_row(conn, row));
    return false;
  }
  if (!snapshot) return false;
  if (auto records = durable_records_from_legacy_chat_view_state_for_repair(row.conversation_id, *snapshot)) {
    QZ_TRY(write_records(conn, *records));
    QZ_TRY(trim_row(conn, row));
    return true;
  }
  auto marked = QZ_TRY(mark_legacy_chat_view_state_unmaterializable_for_repair(row.metadata));
  QZ_TRY(write_metadata(conn, row.conversation_id, marked));
  return false;
}

}  // namespace

DbResult<uint64_t> trimmable_conversation_view_state_count_for_repair(sqlite3* conn) {
  auto stmt = QZ_TRY(
      sqlite::Statement::prepare(conn, std::string("SELECT COUNT(*) FROM conversations c WHERE ") + kTrimmableCondition));
  if (!QZ_TRY(stmt.step())) return uint64_t{0};
  int64_t n = stmt.int64(0);
  if (n < 0) return db_fail(DbError::invalid_count_value(n));
  return static_cast<uint64_t>(n);
}

DbResult<uint64_t> estimated_trimmed_conversation_view_state_bytes_for_repair(sqlite3* conn) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(
      conn, std::string("SELECT c.metadata FROM conversations c WHERE ") + kTrimmableCondition));
  uint64_t total = 0;
  while (QZ_TRY(stmt.step())) {
    std::string metadata = stmt.text(0);
    auto trimmed = QZ_TRY(trimmed_conversation_metadata_json_for_repair(metadata));
    if (trimmed && *trimmed == metadata) continue;
    uint64_t freed = bytes_freed(metadata, trimmed);
    total = freed > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max() : total + freed;
  }
  return total;
}

DbResult<std::optional<std::string>> legacy_chat_view_state_snapshot_json_for_repair(std::string_view metadata) {
  util::Json json = QZ_TRY(parse_metadata(metadata));
  if (!json.is_object()) return std::optional<std::string>();
  auto ours = json.find("quorvex");
  if (ours == json.end() || !ours->is_object()) return std::optional<std::string>();
  return std::optional<std::string>(string_at(*ours, "chat_view_state_json"));
}

DbResult<bool> conversation_has_durable_transcript_content_for_repair(sqlite3* conn, std::string_view conversation_id) {
  auto stmt = QZ_TRY(sqlite::Statement::prepare(conn, R"sql(
    SELECT 1 FROM (
      SELECT 1 FROM conversation_turns t JOIN conversation_transcript_items i ON i.turn_id = t.turn_id
      WHERE t.conversation_id = ?1
      UNION ALL
      SELECT 1 FROM conversation_messages m WHERE m.conversation_id = ?1)
    LIMIT 1)sql"));
  stmt.bind(1, conversation_id);
  return stmt.step();
}

std::optional<ConversationTranscript> durable_records_from_legacy_chat_view_state_for_repair(
    std::string_view conversation_id, std::string_view snapshot) {
  auto parsed = util::json::parse(snapshot);
  if (!parsed) return std::nullopt;
  const util::Json* turns = nullptr;
  try {
    const auto pointer = util::Json::json_pointer("/transcript_doc/doc/turns");
    if (parsed->contains(pointer)) turns = &parsed->at(pointer);
  } catch (const util::Json::exception&) {
    return std::nullopt;
  }
  if (turns == nullptr || !turns->is_array() || turns->empty()) return std::nullopt;

  ConversationTranscript records;
  for (size_t t = 0; t < turns->size(); ++t) {
    const util::Json& source = (*turns)[t];
    ConversationTurnRecord turn;
    turn.turn_id = fmt::format("{}:legacy-turn-{}", conversation_id, clamp_index(t));
    turn.conversation_id = std::string(conversation_id);
    turn.sequence_num = clamp_index(t);
    auto origin = string_at(source, "origin");
    turn.origin = origin == "User" ? ConversationTurnOrigin::User : ConversationTurnOrigin::Assistant;
    auto status = string_at(source, "status");
    turn.status = status == "Streaming"   ? ConversationTurnStatus::Streaming
                  : status == "Cancelled" ? ConversationTurnStatus::Cancelled
                  : status == "Errored"   ? ConversationTurnStatus::Errored
                                          : ConversationTurnStatus::Completed;
    if (source.is_object()) {
      auto items = source.find("items");
      if (items != source.end() && items->is_array()) {
        for (size_t k = 0; k < items->size(); ++k) {
          const util::Json& entry = (*items)[k];
          if (!entry.is_object() || entry.size() != 1) continue;
          auto item = item_from_variant(entry.begin().key(), entry.begin().value());
          if (!item) continue;
          item->item_id = fmt::format("{}:legacy-item-{}-{}", conversation_id, clamp_index(t), clamp_index(k));
          item->turn_id = turn.turn_id;
          item->sequence_num = clamp_index(k);
          records.items.push_back(std::move(*item));
        }
      }
    }
    records.turns.push_back(std::move(turn));
  }
  if (records.items.empty()) return std::nullopt;
  return records;
}

DbResult<std::optional<std::string>> trimmed_conversation_metadata_json_for_repair(std::string_view metadata) {
  util::Json json = QZ_TRY(parse_metadata(metadata));
  if (json.is_object()) {
    auto ours = json.find("quorvex");
    if (ours != json.end() && ours->is_object() && !ours->empty() && ours->contains("chat_view_state_json")) {
      util::Json& state = (*ours)["chat_view_state_json"];
      if (state.is_string()) {
        auto inner = util::json::parse(state.get<std::string>());
        if (inner && inner->is_object()) {
          inner->erase("completed_turn_summaries");
          inner->erase("transcript_doc");
          if (inner->empty()) {
            ours->erase("chat_view_state_json");
          } else {
            state = util::json::to_compact(*inner);
          }
        } else {
          ours->erase("chat_view_state_json");
        }
        if (ours->empty()) json.erase("quorvex");
        if (json.empty()) return std::optional<std::string>();
      }
    }
  }
  return std::optional<std::string>(util::json::to_compact(json));
}

DbResult<std::string> mark_legacy_chat_view_state_unmaterializable_for_repair(std::string_view metadata) {
  util::Json json = QZ_TRY(parse_metadata(metadata));
  if (!json.is_object()) return std::string(metadata);
  if (!json.contains("quorvex")) json["quorvex"] = util::Json::object();
  util::Json& ours = json["quorvex"];
  if (!ours.is_object()) return std::string(metadata);
  ours["legacy_chat_view_state_unmaterializable"] = true;
  return util::json::to_compact(json);
}

}  // namespace conversation_legacy_repair

using namespace conversation_legacy_repair;

DbResult<uint64_t> Database::backfill_durable_transcripts_from_legacy_view_state(uint64_t limit) {
  if (limit == 0) return uint64_t{0};
  auto rows = QZ_TRY(select_trimmable(conn_, limit));
  if (rows.empty()) return uint64_t{0};

  // Each conversation is repaired under its own savepoint: a row that cannot
  // be repaired is rolled back, logged and skipped, and never keeps the
  // database from opening.
  auto tx = QZ_TRY(sqlite::Transaction::begin(conn_));
  uint64_t count = 0;
  for (const Candidate& row : rows) {
    QZ_TRY(sqlite::exec_batch(conn_, "SAVEPOINT legacy_row"));
    auto written = backfill_row(conn_, row);
    if (written) {
      QZ_TRY(sqlite::exec_batch(conn_, "RELEASE legacy_row"));
      if (*written) ++count;
    } else {
      QZ_WARN("skipped legacy view state of conversation {}: {}", row.conversation_id, written.error());
      QZ_TRY(sqlite::exec_batch(conn_, "ROLLBACK TO legacy_row; RELEASE legacy_row"));
    }
  }
  QZ_TRY(tx.commit());
  return count;
}

DbResult<ConversationViewStatePruneReport> Database::prune_conversation_view_state_snapshots(uint64_t limit) {
  if (limit == 0) return ConversationViewStatePruneReport{};
  auto rows = QZ_TRY(select_trimmable(conn_, limit));
  if (rows.empty()) return ConversationViewStatePruneReport{};

  auto tx = QZ_TRY(sqlite::Transaction::begin(conn_));
  ConversationViewStatePruneReport report{.scanned = rows.size()};
  for (const Candidate& row : rows) {
    auto snapshot = QZ_TRY(legacy_chat_view_state_snapshot_json_for_repair(row.metadata));
    bool durable = QZ_TRY(conversation_has_durable_transcript_content_for_repair(conn_, row.conversation_id));
    if (!durable) {
      if (!snapshot) continue;
      auto records = durable_records_from_legacy_chat_view_state_for_repair(row.conversation_id, *snapshot);
      if (!records) continue;
      QZ_TRY(write_records(conn_, *records));
    }
    TrimOutcome outcome = QZ_TRY(trim_row(conn_, row));
    report.updated += outcome.updated;
    report.bytes_freed = outcome.bytes_freed > std::numeric_limits<uint64_t>::max() - report.bytes_freed
                             ? std::numeric_limits<uint64_t>::max()
                             : report.bytes_freed + outcome.bytes_freed;
  }
  QZ_TRY(tx.commit());
  return report;
}

}  // namespace qz_db
