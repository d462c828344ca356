#include <gtest/gtest.h>

#include "test_db.h"

namespace qz_db::testing {
namespace {

void add_item(Database& db, const std::string& c, const std::string& item_id, int turns = 1) {
  std::vector<ConversationTurnRecord> ts;
  std::vector<ConversationTranscriptItemRecord> items;
  for (int t = 0; t < turns; ++t) {
    std::string turn_id = c + "-t" + std::to_string(t);
    ts.push_back({.turn_id = turn_id, .conversation_id = c, .sequence_num = t});
    items.push_back({.item_id = item_id + std::to_string(t), .turn_id = turn_id, .kind = ConversationTranscriptItemKind::UserMessage});
  }
  ASSERT_TRUE(db.replace_conversation_transcript_snapshot(c, ts, items));
}

TEST_F(DbTest, CatalogueEscapesNestedScopePatterns) {
  struct Alias {
    const char* id;
    const char* scope;
  };
  for (Alias a : {Alias{"plain", "a_b"}, Alias{"nested", "a_b::x"}, Alias{"wild", "aXb::x"}, Alias{"pct", "a%b::x"},
                  Alias{"upper", "A_B::y"}, Alias{"upper_exact", "A_B"}}) {
    add_conversation(a.id);
    ASSERT_TRUE(db().attach_conversation_scope(a.id, "claude", ConversationScopeKind::Project, a.scope, 1));
  }
  auto ids = [&](const char* ref, bool nested) {
    auto rows = db().list_conversation_catalog_by_scope_with_message_filter(ConversationScopeKind::Project, ref, nested, -1, false);
    EXPECT_TRUE(rows) << rows.error().to_string();
    std::set<std::string> out;
    for (const auto& r : *rows) out.insert(r.conversation_id);
    return out;
  };
  EXPECT_EQ(ids("a_b", true), (std::set<std::string>{"plain", "nested", "upper"}));
  EXPECT_EQ(ids("a_b", false), (std::set<std::string>{"plain"}));
  EXPECT_EQ(ids("a%b", true), (std::set<std::string>{"pct"}));
}

TEST_F(DbTest, CatalogueCountsAndFiltersContent) {
  add_conversation("msgs", "claude", 1);
  add_conversation("items", "claude", 2);
  add_conversation("empty", "claude", 3);
  for (const char* id : {"msgs", "items", "empty"})
    ASSERT_TRUE(db().attach_conversation_scope(id, "claude", ConversationScopeKind::Worktree, "/w", 1));
  std::vector<ConversationMessageRecord> messages;
  for (int i = 0; i < 3; ++i) messages.push_back({.message_id = "m" + std::to_string(i), .conversation_id = "msgs", .sequence_num = i});
  ASSERT_TRUE(db().replace_conversation_messages("msgs", messages));
  add_item(db(), "msgs", "x", 2);
  add_item(db(), "items", "y", 2);
  ASSERT_TRUE(db().replace_conversation_transcript_snapshot(
      "empty", std::vector<ConversationTurnRecord>{{.turn_id = "e", .conversation_id = "empty"}}, {}));
  ASSERT_TRUE(db().upsert_conversation_state_cache({.conversation_id = "msgs", .cached_title = "T", .updated_at = 100}));

  auto all = db().list_conversation_catalog_by_scope_with_message_filter(ConversationScopeKind::Worktree, "/w", false, 10, false);
  ASSERT_TRUE(all) << all.error().to_string();
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].conversation_id, "msgs");  // the cache's newer time sorts first
  EXPECT_EQ((*all)[0].message_count, 3u);
  EXPECT_EQ((*all)[0].cached_title, "T");
  EXPECT_EQ((*all)[1].conversation_id, "empty");
  EXPECT_EQ((*all)[1].message_count, 0u);
  EXPECT_EQ((*all)[2].message_count, 2u);
  auto content = db().list_conversation_catalog_by_scope_with_message_filter(ConversationScopeKind::Worktree, "/w", false, 10, true);
  EXPECT_EQ(content->size(), 2u);
}

TEST_F(DbTest, EmbeddingBacklogListsNewestConversationsFirst) {
  // An old conversation with many turns used to sort first for ever.
  add_conversation("old-long", "claude", 1);
  add_item(db(), "old-long", "o", 40);
  add_conversation("new-short", "claude", 500);
  add_item(db(), "new-short", "n", 1);
  add_conversation("done", "claude", 900);
  add_item(db(), "done", "d", 1);
  ASSERT_TRUE(db().insert_embedding(std::nullopt, "conversation_message", "d0", {}, {}, "m"));

  auto backlog = db().list_conversations_with_unembedded_transcript_items(1);
  ASSERT_TRUE(backlog);
  EXPECT_EQ(*backlog, std::vector<std::string>{"new-short"});
  EXPECT_EQ(db().list_conversations_with_unembedded_transcript_items(10)->size(), 2u);
}

TEST_F(DbTest, PruneSkipsProtectedShells) {
  for (const char* id : {"A", "B", "C", "D", "full"}) add_conversation(id);
  ASSERT_TRUE(db().upsert_conversation_state_cache({.conversation_id = "D", .first_paint_messages_json = " [] ", .updated_at = 1}));
  ASSERT_TRUE(db().upsert_conversation_state_cache({.conversation_id = "full", .first_paint_messages_json = "[1]", .updated_at = 1}));
  auto stats = db().storage_stats();
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->empty_conversation_count, 4u);
  EXPECT_EQ(stats->conversation_count, 5u);
  EXPECT_GT(stats->page_size, 0u);

  EXPECT_EQ(*db().prune_legacy_empty_conversation_shells({"A"}, 0), EmptyConversationPruneReport{});
  auto report = db().prune_legacy_empty_conversation_shells({"A"}, 2);
  ASSERT_TRUE(report) << report.error().to_string();
  EXPECT_EQ(report->deleted_count, 2u);
  EXPECT_EQ(report->candidate_count, 3u);
  EXPECT_TRUE(*db().get_conversation("A"));
  EXPECT_TRUE(*db().get_conversation("full"));
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversations"), 3);
}

}  // namespace
}  // namespace qz_db::testing
