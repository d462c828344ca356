#include "wordpiece.h"

#include <gtest/gtest.h>

namespace qz_embeddings {
namespace {

WordPieceTokenizer tokenizer() {
  return *WordPieceTokenizer::from_tokens(
      {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "un", "##aff", "##able", "hello", ",", "world", "cafe", "!", "中"});
}

TEST(WordPiece, SplitsWordsIntoLongestPieces) {
  auto t = tokenizer();
  EXPECT_EQ(t.tokenize("UnAffable, Hello  world!"),
            (std::vector<std::string>{"un", "##aff", "##able", ",", "hello", "world", "!"}));
  EXPECT_EQ(t.tokenize("Café unknownword 中"), (std::vector<std::string>{"cafe", "[UNK]", "中"}));
  EXPECT_EQ(t.encode("hello world", 512), (std::vector<int64_t>{2, 7, 9, 3}));
  EXPECT_EQ(t.encode("hello world hello", 4), (std::vector<int64_t>{2, 7, 9, 3}));
  EXPECT_FALSE(WordPieceTokenizer::from_tokens({"[PAD]", "a"}));
}

}  // namespace
}  // namespace qz_embeddings
