#pragma once
// The uncased WordPiece tokenizer of BERT-style models: lower-cases, strips
// common Latin accents, splits on white space and punctuation (CJK
// ideographs stand alone), then takes the longest vocabulary pieces with the
// "##" continuation prefix. Unknown words become [UNK].

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "embeddings/error.h"

namespace qz_embeddings {

class WordPieceTokenizer {
 public:
  // vocab.txt: one token per line, its id the line number.
  static EmbedResult<WordPieceTokenizer> load(const std::filesystem::path& vocab_file);
  static EmbedResult<WordPieceTokenizer> from_tokens(std::vector<std::string> tokens);

  // [CLS] pieces [SEP], at most `max_tokens` ids in all.
  std::vector<int64_t> encode(std::string_view text, size_t max_tokens) const;
  // The pieces of a text without the special tokens.
  std::vector<std::string> tokenize(std::string_view text) const;

  int64_t pad_id() const { return pad_; }
  std::optional<int64_t> id_of(std::string_view token) const;

 private:
  std::unordered_map<std::string, int64_t> ids_;
  int64_t unk_ = 0, cls_ = 0, sep_ = 0, pad_ = 0;
};

}  // namespace qz_embeddings
