#include "embeddings/chunking.h"

#include <gtest/gtest.h>

namespace qz_embeddings {
namespace {

std::vector<EmbeddingChunk> chunk(const std::vector<ChunkInputMessage>& messages) {
  return chunk_turn_pairs_with_context("Conversation c", EmbeddingSourceKind::ConversationMessage, messages);
}

TEST(Chunking, PairsUserAndAssistant) {
  auto chunks = chunk({{"u1", "user", "hi"}, {"a1", "assistant", "hello"}, {"u2", "user", "q"}, {"a2", "assistant", "a"}});
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], (EmbeddingChunk{"User: hi\n\nAssistant: hello", "u1", "Conversation c",
                                       EmbeddingSourceKind::ConversationMessage}));
  EXPECT_EQ(chunks[1].ref_id, "u2");
}

TEST(Chunking, LoneMessagesNeedMoreThanAHundredBytes) {
  std::string long_text(101, 'x'), exact(100, 'y');
  auto chunks = chunk({{"a", "assistant", long_text}, {"b", "assistant", exact}, {"u1", "user", long_text},
                       {"u2", "user", exact}, {"c", "User", long_text}, {"d", "Assistant", long_text}});
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].context_header, "Conversation c, assistant");
  EXPECT_EQ(chunks[1].context_header, "Conversation c, user");
  EXPECT_EQ(chunks[2].context_header, "Conversation c, User");  // not a pair: wrong case
  EXPECT_TRUE(chunk({}).empty());
}

TEST(Chunking, CutsOnCharacterBoundaries) {
  auto ascii = chunk({{"u", "user", std::string(1200, 'a')}, {"a", "assistant", std::string(1300, 'b')}});
  ASSERT_EQ(ascii.size(), 1u);
  EXPECT_EQ(ascii[0].text.size(), 2000u);
  // "é" is two bytes; byte 2000 falls inside one.
  std::string text = std::string(1999, 'x') + "é";
  EXPECT_EQ(cut_at_char_boundary(text, 2000).size(), 1999u);
  EXPECT_EQ(cut_at_char_boundary("short", 2000), "short");
}

}  // namespace
}  // namespace qz_embeddings
