#include <gtest/gtest.h>

#include <chrono>

#include "test_db.h"

namespace qz_db::testing {
namespace {

ConversationTurnRecord turn(const std::string& id, const std::string& conversation, int32_t seq) {
  return ConversationTurnRecord{.turn_id = id, .conversation_id = conversation, .sequence_num = seq};
}

ConversationTranscriptItemRecord item(const std::string& id, const std::string& turn_id, int32_t seq,
                                      std::optional<std::string> asset = std::nullopt) {
  return ConversationTranscriptItemRecord{.item_id = id,
                                          .turn_id = turn_id,
                                          .sequence_num = seq,
                                          .kind = ConversationTranscriptItemKind::AssistantText,
                                          .body = "body of " + id,
                                          .asset_id = std::move(asset)};
}

ConversationAssetRecord asset(const std::string& id, const std::string& conversation) {
  return ConversationAssetRecord{.asset_id = id,
                                 .conversation_id = conversation,
                                 .kind = "image",
                                 .byte_len = 3,
                                 .content_hash = "h",
                                 .bytes = std::string("\x01\x00\x02", 3),
                                 .created_at = 1};
}

std::vector<std::string> item_order(Database& db, const std::string& c) {
  auto transcript = db.load_conversation_transcript(c);
  EXPECT_TRUE(transcript) << transcript.error().to_string();
  std::vector<std::string> out;
  for (const auto& i : transcript->items) out.push_back(i.turn_id + "/" + i.item_id);
  return out;
}

class TranscriptTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    add_conversation("c");
    add_conversation("d");
  }
  DbResult<bool> save(std::vector<ConversationTurnRecord> turns, std::vector<ConversationTranscriptItemRecord> items,
                      std::optional<int64_t> generation = std::nullopt, std::vector<ConversationAssetRecord> assets = {},
                      const std::string& c = "c") {
    return db().replace_conversation_transcript_snapshot_impl(c, turns, items, generation, assets);
  }
};

TEST_F(TranscriptTest, GenerationCheckWritesNothingUnlessNewer) {
  ASSERT_EQ(save({turn("t1", "c", 0)}, {item("i1", "t1", 0)}, 500), true);  // first numbered: any number
  int64_t before = total_changes(db());
  EXPECT_EQ(save({turn("t1", "c", 0)}, {item("i1", "t1", 0), item("i2", "t1", 1)}, 500), false);
  EXPECT_EQ(save({turn("t1", "c", 0)}, {item("i1", "t1", 0), item("i2", "t1", 1)}, 499), false);
  EXPECT_EQ(total_changes(db()), before);
  EXPECT_EQ(save({turn("t1", "c", 0)}, {item("i1", "t1", 0), item("i2", "t1", 1)}, 501), true);
  EXPECT_EQ(item_order(db(), "c").size(), 2u);
  EXPECT_EQ(query_int(conn(), "SELECT generation FROM conversation_transcript_state WHERE conversation_id = 'c'"), 501);
}

TEST_F(TranscriptTest, GenerationFromBeforeAClockStepBackDoesNotBlockSaves) {
  int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  exec(conn(), "INSERT INTO conversation_transcript_state VALUES ('c', " + std::to_string(now + 3'600'000) + ", 0);");
  EXPECT_EQ(save({turn("t1", "c", 0)}, {item("i1", "t1", 0)}, now), true);
  // Once rebased, ordering works again.
  EXPECT_EQ(save({turn("t1", "c", 0)}, {}, now - 1), false);
  EXPECT_EQ(item_order(db(), "c").size(), 1u);
}

TEST_F(TranscriptTest, UnnumberedSnapshotNeverOverwritesANumberedOne) {
  ASSERT_EQ(save({turn("t1", "c", 0)}, {item("i1", "t1", 0)}, 10), true);
  int64_t before = total_changes(db());
  EXPECT_EQ(db().replace_conversation_transcript_snapshot("c", std::vector<ConversationTurnRecord>{}, {}), false);
  EXPECT_EQ(total_changes(db()), before);
  EXPECT_EQ(item_order(db(), "c").size(), 1u);
}

TEST_F(TranscriptTest, IdenticalSnapshotWritesNothing) {
  std::vector turns = {turn("t1", "c", 0), turn("t2", "c", 1)};
  std::vector items = {item("i1", "t1", 0), item("i2", "t1", 1), item("i3", "t2", 0)};
  items[0].metadata = util::Json::parse(R"({"a":1,"b":2})");
  ASSERT_EQ(save(turns, items), true);
  int64_t before = total_changes(db());
  items[0].metadata = util::Json::parse(R"({"b":2,"a":1})");  // same content, other order
  ASSERT_EQ(save(turns, items), true);
  EXPECT_EQ(total_changes(db()), before);
}

TEST_F(TranscriptTest, MovesAndSwapsGoThroughParking) {
  ASSERT_TRUE(save({turn("t1", "c", 0), turn("t2", "c", 1)},
                   {item("a", "t1", 0), item("b", "t1", 1), item("x", "t2", 0)}));
  // Swap a and b, move x into t1, and swap the two turns.
  ASSERT_EQ(save({turn("t2", "c", 0), turn("t1", "c", 1)},
                 {item("b", "t1", 0), item("a", "t1", 1), item("x", "t1", 2)}),
            true);
  EXPECT_EQ(item_order(db(), "c"), (std::vector<std::string>{"t1/b", "t1/a", "t1/x"}));
  auto transcript = db().load_conversation_transcript("c");
  EXPECT_EQ(transcript->turns[0].turn_id, "t2");
}

TEST_F(TranscriptTest, ItemLeavingARemovedTurnIsStoredUnderItsNewTurn) {
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {item("a", "t1", 0)}));
  ASSERT_EQ(save({turn("t9", "c", 0)}, {item("a", "t9", 0)}), true);
  EXPECT_EQ(item_order(db(), "c"), (std::vector<std::string>{"t9/a"}));
}

TEST_F(TranscriptTest, InvalidSnapshotsChangeNothing) {
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {item("a", "t1", 0)}, std::nullopt, {asset("own", "c")}));
  ASSERT_TRUE(save({turn("u1", "d", 0)}, {item("z", "u1", 0)}, std::nullopt, {asset("theirs", "d")}, "d"));
  struct Case {
    std::vector<ConversationTurnRecord> turns;
    std::vector<ConversationTranscriptItemRecord> items;
    std::vector<ConversationAssetRecord> assets;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{turn("t1", "d", 0)}, {}, {}, "Invalid transcript record: turn t1 belongs to conversation d, not c"},
      {{turn("t1", "c", 0)}, {item("a", "t2", 0)}, {}, "Invalid transcript record: item a references unknown turn t2 for conversation c"},
      {{turn("t1", "c", 0)}, {}, {asset("n", "c"), asset("n", "c")}, "Invalid transcript record: duplicate asset n for conversation c"},
      {{turn("t1", "c", 0)}, {item("a", "t1", 0, "nope")}, {}, "Invalid transcript record: item a references unknown asset nope for conversation c"},
      {{turn("t1", "c", 0)}, {item("a", "t1", 0, "theirs")}, {}, "Invalid transcript record: item a references asset theirs owned by conversation d, not c"},
      {{turn("t1", "c", 0)}, {}, {asset("theirs", "c")}, "Invalid transcript record: asset theirs already belongs to conversation d, not c"},
      // An id already used by the other conversation is refused, not taken over.
      {{turn("t1", "c", 0), turn("u1", "c", 1)}, {}, {}, "Invalid transcript record: turn u1 belongs to conversation d, not c"},
      {{turn("t1", "c", 0)}, {item("a", "t1", 0), item("z", "t1", 1)}, {}, "Invalid transcript record: item z belongs to another conversation's turn"},
  };
  for (const Case& c : cases) {
    auto result = save(c.turns, c.items, 7, c.assets);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().to_string(), c.message);
  }
  // Rolled-back statements still count as changes, so check the rows.
  EXPECT_EQ(item_order(db(), "c"), (std::vector<std::string>{"t1/a"}));
  EXPECT_EQ(item_order(db(), "d"), (std::vector<std::string>{"u1/z"}));
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_assets"), 2);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_transcript_state"), 0);
}

TEST_F(TranscriptTest, NewItemNeverReplacesAnotherAtItsPosition) {
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {item("a", "t1", 0)}));
  auto result = save({turn("t1", "c", 0)}, {item("a", "t1", 0), item("b", "t1", 0)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), DbErrorKind::Sqlite);
  EXPECT_EQ(item_order(db(), "c"), (std::vector<std::string>{"t1/a"}));
}

TEST_F(TranscriptTest, AssetsLiveWhileProvidedOrReferenced) {
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {item("a", "t1", 0, "kept")}, std::nullopt, {asset("kept", "c"), asset("loose", "c")}));
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {item("a", "t1", 0, "kept")}));
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_assets WHERE asset_id = 'kept'"), 1);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_assets WHERE asset_id = 'loose'"), 0);
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {item("a", "t1", 0)}));
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_assets"), 0);
}

TEST_F(TranscriptTest, AssetLookupAcceptsPrefixedItemIdsOfTheSameConversation) {
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {item("t1:img", "t1", 0, "A"), item("c:pic", "t1", 1, "B")}, std::nullopt,
                   {asset("A", "c"), asset("B", "c")}));
  auto a = db().load_conversation_asset_for_transcript_item("c", "img", "A");
  ASSERT_TRUE(a && *a);
  EXPECT_EQ((*a)->bytes, std::string("\x01\x00\x02", 3));
  auto b = db().load_conversation_asset_for_transcript_item("c", "pic", "B");
  EXPECT_TRUE(b && *b);
  auto other = db().load_conversation_asset_for_transcript_item("d", "img", "A");
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other);
}

TEST_F(TranscriptTest, ContentNeedsAnItem) {
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {}));
  EXPECT_EQ(db().has_conversation_transcript_content("c"), false);
  ASSERT_TRUE(save({turn("t1", "c", 0)}, {item("a", "t1", 0)}));
  EXPECT_EQ(db().has_conversation_transcript_content("c"), true);
  exec(conn(), "DELETE FROM conversations WHERE conversation_id = 'c';");
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM conversation_transcript_items"), 0);
}

}  // namespace
}  // namespace qz_db::testing
