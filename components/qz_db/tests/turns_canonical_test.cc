#include <gtest/gtest.h>

#include "test_db.h"

namespace qz_db::testing {
namespace {

CanonicalConversationRecord canonical(const std::string& id, int64_t created, int64_t updated) {
  return CanonicalConversationRecord{.conversation_id = id,
                                     .root_conversation_id = id,
                                     .provider_key = "codex",
                                     .branch_kind = ConversationBranchKind::Fork,
                                     .created_at = created,
                                     .updated_at = updated,
                                     .metadata = util::Json::parse(R"({"z":1,"a":2})")};
}

TEST_F(DbTest, CanonicalUpsertKeepsCreatedAtAndMemberOrder) {
  ASSERT_TRUE(db().upsert_canonical_conversation(canonical("c", 1, 1)));
  auto second = canonical("c", 99, 5);
  second.parent_conversation_id = "p";
  ASSERT_TRUE(db().upsert_canonical_conversation(second));
  auto read = db().get_canonical_conversation("c");
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->created_at, 1);
  EXPECT_EQ((*read)->updated_at, 5);
  EXPECT_EQ((*read)->parent_conversation_id, "p");
  EXPECT_EQ(query_text(conn(), "SELECT metadata FROM conversations"), R"({"z":1,"a":2})");
}

TEST_F(DbTest, CanonicalRowRules) {
  exec(conn(), R"sql(INSERT INTO conversations VALUES
    ('nulls', 'p', 1, 1, NULL, NULL, NULL, NULL),
    ('jnull', 'p', 1, 1, 'null', 'jnull', NULL, 'main'),
    ('caps', 'p', 1, 1, NULL, 'caps', NULL, 'Main'),
    ('empty', 'p', 1, 1, '', 'empty', NULL, 'main');)sql");
  auto nulls = db().get_canonical_conversation("nulls");
  ASSERT_TRUE(nulls && *nulls);
  EXPECT_EQ((*nulls)->root_conversation_id, "nulls");
  EXPECT_EQ((*nulls)->branch_kind, ConversationBranchKind::Main);
  EXPECT_EQ((*nulls)->metadata, std::nullopt);
  auto jnull = db().get_canonical_conversation("jnull");
  ASSERT_TRUE(jnull && *jnull && (*jnull)->metadata);
  EXPECT_TRUE((*jnull)->metadata->is_null());

  auto caps = db().get_canonical_conversation("caps");
  ASSERT_FALSE(caps);
  EXPECT_EQ(caps.error().kind(), DbErrorKind::Sqlite);
  ASSERT_NE(caps.error().cause(), nullptr);
  EXPECT_EQ(caps.error().cause()->kind(), DbErrorKind::InvalidEnumValue);
  auto empty = db().get_canonical_conversation("empty");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().cause()->kind(), DbErrorKind::Serialization);
}

TEST_F(DbTest, BindingsMoveBetweenConversationsAndListInOrder) {
  ASSERT_TRUE(db().upsert_canonical_conversation(canonical("a", 1, 1)));
  ASSERT_TRUE(db().upsert_canonical_conversation(canonical("b", 1, 1)));
  auto binding = [](const std::string& c, ConversationBindingKind kind, const std::string& value) {
    return ConversationBindingRecord{.conversation_id = c, .provider_key = "codex", .binding_kind = kind,
                                     .binding_value = value, .created_at = 1, .updated_at = 7};
  };
  ASSERT_TRUE(db().upsert_conversation_binding(binding("a", ConversationBindingKind::Thread, "t")));
  ASSERT_TRUE(db().upsert_conversation_binding(binding("a", ConversationBindingKind::ProviderSession, "s")));
  ASSERT_TRUE(db().upsert_conversation_binding(binding("a", ConversationBindingKind::LegacySession, "l")));
  auto list = db().list_conversation_bindings("a");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].binding_value, "l");
  EXPECT_EQ((*list)[1].binding_value, "s");
  EXPECT_EQ((*list)[2].binding_value, "t");

  ASSERT_TRUE(db().upsert_conversation_binding(binding("b", ConversationBindingKind::Thread, "t")));
  auto resolved = db().resolve_conversation_by_binding("codex", ConversationBindingKind::Thread, "t");
  ASSERT_TRUE(resolved && *resolved);
  EXPECT_EQ((*resolved)->conversation_id, "b");
  EXPECT_EQ(db().list_conversation_bindings("a")->size(), 2u);
  auto unknown = db().upsert_conversation_binding(binding("zzz", ConversationBindingKind::Thread, "q"));
  EXPECT_FALSE(unknown);
}

TEST_F(DbTest, ScopeListingUsesConversationAliasesOnly) {
  for (const char* id : {"a", "b", "c"}) add_conversation(id, "claude", id[0]);
  ASSERT_TRUE(db().attach_conversation_scope("a", "claude", ConversationScopeKind::Worktree, "/w", 1));
  ASSERT_TRUE(db().attach_conversation_scope("b", "claude", ConversationScopeKind::Worktree, "/w", 1));
  ASSERT_TRUE(db().upsert_conversation_alias({"b", "claude", ConversationScopeKind::Worktree, "/w", "conversation:b2", 1, 1}));
  ASSERT_TRUE(db().upsert_conversation_alias({"c", "claude", ConversationScopeKind::Worktree, "/w", "thread:x", 1, 1}));
  auto listed = db().list_canonical_conversations_by_scope(ConversationScopeKind::Worktree, "/w", -1);
  ASSERT_TRUE(listed) << listed.error().to_string();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].conversation_id, "b");
  EXPECT_TRUE(db().list_canonical_conversations_by_scope(ConversationScopeKind::Worktree, "/w", 0)->empty());
}

TEST_F(DbTest, MessagesReplaceWholeOrNotAtAll) {
  add_conversation("c");
  auto message = [](const std::string& id, int32_t seq) {
    return ConversationMessageRecord{.message_id = id, .conversation_id = "c", .sequence_num = seq,
                                     .role = MessageRole::Assistant, .content = "text " + id,
                                     .source_kind = ConversationMessageSourceKind::ProviderImport};
  };
  std::vector<ConversationMessageRecord> first = {message("m2", 1), message("m1", 0)};
  ASSERT_TRUE(db().replace_conversation_messages("c", first));
  EXPECT_EQ(db().has_conversation_messages("c"), true);
  std::vector<ConversationMessageRecord> clash = {message("x", 0), message("y", 0)};
  EXPECT_FALSE(db().replace_conversation_messages("c", clash));
  auto loaded = db().load_conversation_messages("c");
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), 2u);
  EXPECT_EQ((*loaded)[0].message_id, "m1");
  EXPECT_EQ((*loaded)[1].source_kind, ConversationMessageSourceKind::ProviderImport);
}

TEST_F(DbTest, TurnDiffRewritesOnlyChangedTurns) {
  add_conversation("c");
  std::vector<ConversationTurnRecord> turns;
  for (int i = 0; i < 3; ++i)
    turns.push_back({.turn_id = "t" + std::to_string(i), .conversation_id = "c", .sequence_num = i});
  ASSERT_TRUE(db().diff_apply_conversation_turns("c", turns, {}));
  auto existing = db().existing_conversation_turns("c");
  ASSERT_TRUE(existing);
  int64_t before = total_changes(db());
  ASSERT_TRUE(db().diff_apply_conversation_turns("c", turns, *existing));
  EXPECT_EQ(total_changes(db()), before);

  // Swap t0 and t2 (two parks and two rewrites), drop t1.
  std::vector<ConversationTurnRecord> swapped = {turns[2], turns[0]};
  swapped[0].sequence_num = 0;
  swapped[1].sequence_num = 2;
  ASSERT_TRUE(db().diff_apply_conversation_turns("c", swapped, *existing));
  EXPECT_EQ(total_changes(db()), before + 5);
  auto after = db().load_conversation_transcript("c");
  ASSERT_EQ(after->turns.size(), 2u);
  EXPECT_EQ(after->turns[0].turn_id, "t2");
}

}  // namespace
}  // namespace qz_db::testing
