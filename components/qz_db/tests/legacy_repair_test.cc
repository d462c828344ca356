#include <gtest/gtest.h>

#include "qz_db/conversation_legacy_repair.h"
#include "sqlite.h"
#include "test_db.h"

namespace qz_db::testing {
namespace {

namespace repair = conversation_legacy_repair;

std::string metadata_with_snapshot(const util::Json& snapshot, util::Json extra = util::Json::object()) {
  util::Json ours = extra;
  ours["chat_view_state_json"] = util::json::to_compact(snapshot);
  return util::json::to_compact(util::Json{{"quorvex", ours}});
}

util::Json two_turn_snapshot() {
  return util::Json::parse(R"({
    "draft": "keep me",
    "completed_turn_summaries": [1],
    "transcript_doc": {"doc": {"turns": [
      {"origin": "User", "status": "Errored", "items": [
        {"UserMessage": {"message_id": "m1", "content": "hello"}},
        {"AssistantTextSegment": {"message_id": "m2", "content": "hi"}}]},
      {"origin": "user", "items": [
        {"UserMessage": {"content": "again"}, "extra": 1},
        {"Unknown": {}},
        {"ToolCall": {"tool_call_id": "tc", "detail": "ls", "name": "bash"}},
        {"PlanSteps": [1, 2]}]}
    ]}}
  })");
}

void insert_conversation(sqlite3* conn, const std::string& id, const std::string& metadata) {
  auto stmt = sqlite::Statement::prepare(conn, "INSERT INTO conversations VALUES (?1, 'p', 1, 1, ?2, ?1, NULL, 'main')");
  stmt->bind(1, id).bind(2, metadata);
  ASSERT_TRUE(stmt->run());
}

TEST(LegacyRecords, BuildsTurnsAndItemsFromTheSnapshot) {
  auto records = repair::durable_records_from_legacy_chat_view_state_for_repair(
      "C", util::json::to_compact(two_turn_snapshot()));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->turns.size(), 2u);
  EXPECT_EQ(records->turns[0].turn_id, "C:legacy-turn-0");
  EXPECT_EQ(records->turns[0].origin, ConversationTurnOrigin::User);
  EXPECT_EQ(records->turns[0].status, ConversationTurnStatus::Errored);
  EXPECT_EQ(records->turns[1].origin, ConversationTurnOrigin::Assistant);
  EXPECT_EQ(records->turns[1].status, ConversationTurnStatus::Completed);
  ASSERT_EQ(records->items.size(), 4u);
  EXPECT_EQ(records->items[1].item_id, "C:legacy-item-0-1");
  EXPECT_EQ(records->items[1].provider_message_id, "m2");
  EXPECT_EQ(records->items[2].item_id, "C:legacy-item-1-2");  // skipped items keep their positions
  EXPECT_EQ(records->items[2].sequence_num, 2);
  EXPECT_EQ(records->items[2].metadata, util::Json::parse(R"({"name":"bash"})"));
  EXPECT_EQ(records->items[3].body, "[1,2]");

  EXPECT_FALSE(repair::durable_records_from_legacy_chat_view_state_for_repair("C", "not json"));
  EXPECT_FALSE(repair::durable_records_from_legacy_chat_view_state_for_repair(
      "C", R"({"transcript_doc":{"doc":{"turns":[{"items":[]}]}}})"));
}

TEST(LegacyTrim, RemovesHeavyEntriesAndEmptiedObjects) {
  util::Json heavy_only = util::Json::parse(R"({"transcript_doc":{},"completed_turn_summaries":null})");
  EXPECT_EQ(*repair::trimmed_conversation_metadata_json_for_repair(metadata_with_snapshot(heavy_only)), std::nullopt);
  auto kept = repair::trimmed_conversation_metadata_json_for_repair(
      metadata_with_snapshot(two_turn_snapshot(), util::Json{{"tab_title", "T"}}));
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ(**kept, R"({"quorvex":{"tab_title":"T","chat_view_state_json":"{\"draft\":\"keep me\"}"}})");
  auto invalid = repair::trimmed_conversation_metadata_json_for_repair(R"({"quorvex":{"chat_view_state_json":"{oops"},"x":1})");
  EXPECT_EQ(**invalid, R"({"x":1})");
  EXPECT_EQ(*repair::mark_legacy_chat_view_state_unmaterializable_for_repair("[1]"), "[1]");
}

TEST_F(DbTest, BackfillWritesRecordsTrimsAndMarks) {
  insert_conversation(conn(), "A", metadata_with_snapshot(two_turn_snapshot()));
  insert_conversation(conn(), "B", metadata_with_snapshot(util::Json::parse(R"({"transcript_doc":{"doc":{"turns":[{}]}}})")));
  EXPECT_EQ(*repair::trimmable_conversation_view_state_count_for_repair(conn()), 2u);
  uint64_t estimate = *repair::estimated_trimmed_conversation_view_state_bytes_for_repair(conn());
  EXPECT_GT(estimate, 0u);

  EXPECT_EQ(db().backfill_durable_transcripts_from_legacy_view_state(0), 0u);
  EXPECT_EQ(db().backfill_durable_transcripts_from_legacy_view_state(10), 1u);
  auto transcript = db().load_conversation_transcript("A");
  EXPECT_EQ(transcript->turns.size(), 2u);
  EXPECT_EQ(transcript->items.size(), 4u);
  EXPECT_EQ(query_text(conn(), "SELECT metadata FROM conversations WHERE conversation_id = 'A'"),
            R"({"quorvex":{"chat_view_state_json":"{\"draft\":\"keep me\"}"}})");
  EXPECT_EQ(query_int(conn(), "SELECT json_extract(metadata, '$.quorvex.legacy_chat_view_state_unmaterializable') "
                              "FROM conversations WHERE conversation_id = 'B'"),
            1);
  EXPECT_EQ(*repair::trimmable_conversation_view_state_count_for_repair(conn()), 0u);
}

TEST_F(DbTest, OneBadRowDoesNotStopTheOpen) {
  // "bad" has a snapshot whose turn id is taken by another conversation; the
  // back-fill at open skips it and repairs the rest.
  insert_conversation(conn(), "other", "{}");
  exec(conn(), "INSERT INTO conversation_turns VALUES ('bad:legacy-turn-0', 'other', 0, 'user', 'completed', NULL, NULL, NULL);");
  insert_conversation(conn(), "bad", metadata_with_snapshot(two_turn_snapshot()));
  insert_conversation(conn(), "good", metadata_with_snapshot(two_turn_snapshot()));
  reopen();
  EXPECT_EQ(db().load_conversation_transcript("good")->items.size(), 4u);
  EXPECT_EQ(db().load_conversation_transcript("bad")->items.size(), 0u);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_turns WHERE conversation_id = 'other'"), 1);
}

TEST_F(DbTest, PruneTrimsDurableConversationsAndMatchesTheEstimate) {
  insert_conversation(conn(), "A", metadata_with_snapshot(two_turn_snapshot(), util::Json{{"tab_title", "T"}}));
  ASSERT_TRUE(db().replace_conversation_messages(
      "A", std::vector<ConversationMessageRecord>{{.message_id = "m", .conversation_id = "A"}}));
  insert_conversation(conn(), "B", metadata_with_snapshot(util::Json::parse(R"({"transcript_doc":null})")));
  ASSERT_TRUE(db().replace_conversation_messages(
      "B", std::vector<ConversationMessageRecord>{{.message_id = "n", .conversation_id = "B"}}));
  uint64_t estimate = *repair::estimated_trimmed_conversation_view_state_bytes_for_repair(conn());
  auto report = db().prune_conversation_view_state_snapshots(500);
  ASSERT_TRUE(report) << report.error().to_string();
  EXPECT_EQ(report->scanned, 2u);
  EXPECT_EQ(report->updated, 2u);
  EXPECT_EQ(report->bytes_freed, estimate);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversations WHERE metadata IS NULL"), 1);
  EXPECT_EQ(db().load_conversation_transcript("A")->items.size(), 0u);  // durable already: only trimmed
}

}  // namespace
}  // namespace qz_db::testing
