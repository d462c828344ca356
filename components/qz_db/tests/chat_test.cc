#include <gtest/gtest.h>

#include "test_db.h"

namespace qz_db::testing {
namespace {

TEST_F(DbTest, UpsertConversationKeepsLineageAndReplacesMetadata) {
  ASSERT_TRUE(db().upsert_conversation({"c", "claude", 1, 1, util::Json::parse(R"({"k":1})")}));
  ASSERT_TRUE(db().upsert_conversation({"c", "claude", 50, 9, std::nullopt}));
  auto read = db().get_canonical_conversation("c");
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->created_at, 1);
  EXPECT_EQ((*read)->updated_at, 9);
  EXPECT_EQ((*read)->root_conversation_id, "c");
  EXPECT_EQ((*read)->metadata, std::nullopt);

  auto mismatch = db().upsert_conversation({"c", "codex", 1, 10, std::nullopt});
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().to_string(), "Not found: conversation provider mismatch: c is bound to claude (got codex)");
  EXPECT_EQ((*db().get_conversation("c"))->updated_at, 9);
}

TEST_F(DbTest, AliasRules) {
  add_conversation("a");
  add_conversation("b");
  ASSERT_TRUE(db().attach_conversation_scope("a", "claude", ConversationScopeKind::Worktree, "/w", 5));
  ASSERT_TRUE(db().attach_conversation_scope("a", "claude", ConversationScopeKind::Worktree, "/w", 8));
  EXPECT_EQ(query_int(conn(), "SELECT created_at * 10 + updated_at FROM conversation_aliases"), 58);

  ConversationAlias session{"a", "claude", ConversationScopeKind::Worktree, "/w", "provider_session:s", 1, 1};
  ASSERT_TRUE(db().upsert_conversation_alias(session));
  session.conversation_id = "b";
  auto collision = db().upsert_conversation_alias(session);
  ASSERT_FALSE(collision);
  EXPECT_EQ(collision.error().to_string(),
            "Not found: conversation alias collision: alias provider_session:s already bound to a");
  session.scope_ref = "/other";
  EXPECT_TRUE(db().upsert_conversation_alias(session));

  auto found = db().resolve_conversation_by_alias("claude", ConversationScopeKind::Worktree, "/w", "provider_session:s");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->conversation_id, "a");
  EXPECT_FALSE(*db().resolve_conversation_by_alias("claude", ConversationScopeKind::Project, "/w", "provider_session:s"));

  auto missing = db().attach_conversation_scope("zzz", "claude", ConversationScopeKind::User, "u", 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Not found: conversation not found");
  auto wrong = db().attach_conversation_scope("a", "codex", ConversationScopeKind::User, "u", 1);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind(), DbErrorKind::NotFound);
}

TEST_F(DbTest, DeleteConversationTakesItsRowsAndMessageEmbeddings) {
  add_conversation("a");
  add_conversation("b");
  ConversationTurnRecord turn{.turn_id = "t", .conversation_id = "a"};
  ConversationTranscriptItemRecord with_key{.item_id = "i1", .turn_id = "t", .provider_message_id = "pm"};
  ConversationTranscriptItemRecord bare{.item_id = "i2", .turn_id = "t", .sequence_num = 1};
  ASSERT_TRUE(db().replace_conversation_transcript_snapshot("a", std::vector{turn}, std::vector{with_key, bare}));
  ASSERT_TRUE(db().attach_conversation_scope("a", "claude", ConversationScopeKind::Worktree, "/w", 1));
  for (const char* key : {"pm", "i2"}) ASSERT_TRUE(db().insert_embedding(std::nullopt, "conversation_message", key, {}, {}, "m"));
  ASSERT_TRUE(db().insert_embedding(std::nullopt, "chat_message", "pm", {}, {}, "m"));
  ASSERT_TRUE(db().insert_embedding(std::nullopt, "conversation_message", "other", {}, {}, "m"));

  ASSERT_TRUE(db().delete_conversation("a"));
  EXPECT_FALSE(*db().get_conversation("a"));
  EXPECT_TRUE(*db().get_conversation("b"));
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_aliases"), 0);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_transcript_items"), 0);
  EXPECT_EQ(query_text(conn(), "SELECT group_concat(ref_type || ':' || ref_id, ' ') FROM embedding_refs"),
            "chat_message:pm conversation_message:other");
  EXPECT_TRUE(db().delete_conversation("never-existed"));
}

}  // namespace
}  // namespace qz_db::testing
