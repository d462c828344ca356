#include "wordpiece.h"

#include "util/fs.h"
#include "util/utf8.h"

namespace qz_embeddings {
namespace {

constexpr size_t kMaxWordChars = 100;

bool is_punctuation(char32_t c) {
  if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126)) return true;
  return (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) ||
         c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF;
}

bool is_cjk(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

// Lower case without accents for ASCII and Latin-1; other letters pass.
char32_t fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  static constexpr std::u32string_view kFrom = U"ÀÁÂÃÄÅàáâãäåÇçÈÉÊËèéêëÌÍÎÏìíîïÑñÒÓÔÕÖòóôõöÙÚÛÜùúûüÝýÿ";
  static constexpr std::u32string_view kTo = U"aaaaaaaaaaaacceeeeeeeeiiiiiiiinnoooooooooouuuuuuuuyyy";
  static_assert(kFrom.size() == kTo.size());
  size_t at = kFrom.find(c);
  if (at != std::u32string_view::npos) return kTo[at];
  return c;
}

// Words after cleaning, folding and splitting.
std::vector<std::u32string> basic_words(std::string_view text) {
  std::vector<std::u32string> words;
  std::u32string current;
  auto flush = [&] {
    if (!current.empty()) words.push_back(std::move(current));
    current.clear();
  };
  while (!text.empty()) {
    auto [c, length] = util::utf8::decode(text);
    text.remove_prefix(length);
    if (c == 0 || c == 0xFFFD || (c < 32 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) continue;
    if (util::utf8::is_whitespace(c)) {
      flush();
    } else if (is_punctuation(c) || is_cjk(c)) {
      flush();
      words.push_back(std::u32string(1, fold(c)));
    } else if (c >= 0x300 && c <= 0x36F) {
      // combining accents are dropped
    } else {
      current += fold(c);
    }
  }
  flush();
  return words;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) util::utf8::append(out, c);
  return out;
}

}  // namespace

EmbedResult<WordPieceTokenizer> WordPieceTokenizer::from_tokens(std::vector<std::string> tokens) {
  WordPieceTokenizer tokenizer;
  for (size_t i = 0; i < tokens.size(); ++i) tokenizer.ids_.emplace(std::move(tokens[i]), static_cast<int64_t>(i));
  for (auto [name, slot] : {std::pair{"[UNK]", &tokenizer.unk_}, std::pair{"[CLS]", &tokenizer.cls_},
                            std::pair{"[SEP]", &tokenizer.sep_}, std::pair{"[PAD]", &tokenizer.pad_}}) {
    auto id = tokenizer.id_of(name);
    if (!id) return embed_fail(std::string("vocabulary lacks ") + name);
    *slot = *id;
  }
  return tokenizer;
}

EmbedResult<WordPieceTokenizer> WordPieceTokenizer::load(const std::filesystem::path& vocab_file) {
  auto text = util::fs::read_to_string(vocab_file);
  if (!text) return embed_fail(text.error().to_string());
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string token = text->substr(start, end - start);
    if (!token.empty() && token.back() == '\r') token.pop_back();
    tokens.push_back(std::move(token));
    start = end + 1;
  }
  return from_tokens(std::move(tokens));
}

std::optional<int64_t> WordPieceTokenizer::id_of(std::string_view token) const {
  auto it = ids_.find(std::string(token));
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> WordPieceTokenizer::tokenize(std::string_view text) const {
  std::vector<std::string> pieces;
  for (const std::u32string& word : basic_words(text)) {
    if (word.size() > kMaxWordChars) {
      pieces.push_back("[UNK]");
      continue;
    }
    std::vector<std::string> word_pieces;
    size_t start = 0;
    bool unknown = false;
    while (start < word.size()) {
      size_t end = word.size();
      std::optional<std::string> found;
      for (; end > start; --end) {
        std::string candidate = (start > 0 ? "##" : "") + to_utf8(std::u32string_view(word).substr(start, end - start));
        if (ids_.contains(candidate)) {
          found = std::move(candidate);
          break;
        }
      }
      if (!found) {
        unknown = true;
        break;
      }
      word_pieces.push_back(std::move(*found));
      start = end;
    }
    if (unknown) {
      pieces.push_back("[UNK]");
    } else {
      for (auto& p : word_pieces) pieces.push_back(std::move(p));
    }
  }
  return pieces;
}

std::vector<int64_t> WordPieceTokenizer::encode(std::string_view text, size_t max_tokens) const {
  std::vector<int64_t> ids{cls_};
  for (const std::string& piece : tokenize(text)) {
    if (ids.size() + 1 >= max_tokens) break;
    ids.push_back(id_of(piece).value_or(unk_));
  }
  ids.push_back(sep_);
  return ids;
}

}  // namespace qz_embeddings
