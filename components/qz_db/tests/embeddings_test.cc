#include <gtest/gtest.h>

#include "test_db.h"

namespace qz_db::testing {
namespace {

TEST_F(DbTest, EmbeddingRefsWithoutVectorStorage) {
  std::vector<float> vector(384, 0.5f);
  auto refused = db().insert_embedding(std::span<const float>(vector), "conversation_message", "k", {}, {}, "m");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Not found: sqlite-vec extension not available; cannot store vector data");
  std::vector<float> short_vector(383, 0.f);
  auto wrong = db().insert_embedding(std::span<const float>(short_vector), "conversation_message", "k", {}, {}, "m");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind(), DbErrorKind::InvalidEmbeddingDimensions);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM embedding_refs"), 0);

  EXPECT_EQ(db().has_embedding("conversation_message", "k"), false);
  auto first = db().insert_embedding(std::nullopt, "conversation_message", "k", "chunk", "header", "m");
  auto second = db().insert_embedding(std::nullopt, "chat_message", "k", {}, {}, "m");
  ASSERT_TRUE(first && second);
  EXPECT_LT(*first, *second);
  EXPECT_EQ(db().has_embedding("conversation_message", "k"), true);
  std::vector<std::string> ids = {"k", "missing"};
  EXPECT_EQ(db().delete_conversation_message_embeddings_by_ref_ids(ids), 1u);
  EXPECT_EQ(db().has_embedding("chat_message", "k"), true);
}

TEST(EmbeddingStore, VectorsShareTheirReferenceRowid) {
  auto vec = vec_extension_path();
  if (!vec) GTEST_SKIP() << "sqlite-vec is not installed in .cache/npm (scripts/setup installs it)";
  util::testing::TempDir dir;
  auto db = Database::open(dir.path() / "q.db", DatabaseOptions{.vec_extension = *vec});
  ASSERT_TRUE(db && db->vec_available());
  std::vector<float> v(384);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) / 384.f;
  auto rowid = db->insert_embedding(std::span<const float>(v), "conversation_message", "gone", "t", {}, "m");
  ASSERT_TRUE(rowid) << rowid.error().to_string();
  sqlite3* conn = db->connection();
  EXPECT_EQ(query_int(conn, "SELECT length(embedding) FROM vec_embeddings WHERE rowid = " + std::to_string(*rowid)), 1536);
  EXPECT_EQ(query_text(conn, "SELECT vec_to_json(embedding) FROM vec_embeddings").value().substr(0, 15), "[0.000000,0.002");

  // The orphan sweep removes the reference and its vector; a key still used
  // by some item stays.
  ASSERT_TRUE(db->upsert_conversation({"c", "p", 1, 1, std::nullopt}));
  ASSERT_TRUE(db->replace_conversation_transcript_snapshot(
      "c", std::vector<ConversationTurnRecord>{{.turn_id = "t", .conversation_id = "c"}},
      std::vector<ConversationTranscriptItemRecord>{{.item_id = "kept", .turn_id = "t"}}));
  ASSERT_TRUE(db->insert_embedding(std::span<const float>(v), "conversation_message", "kept", {}, {}, "m"));
  EXPECT_EQ(db->delete_orphaned_conversation_message_embeddings(), 1u);
  EXPECT_EQ(query_int(conn, "SELECT COUNT(*) FROM vec_embeddings"), 1);
  EXPECT_EQ(query_int(conn, "SELECT COUNT(*) FROM embedding_refs WHERE ref_id = 'kept'"), 1);
}

}  // namespace
}  // namespace qz_db::testing
