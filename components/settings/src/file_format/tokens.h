#pragma once
// JSON text as a flat list of tokens with their positions.
//
// The library's event (SAX) parser does the lexing and the strict syntax
// checks; each event is recorded as a token with the byte offset where it
// ends, so that the readers can walk, skip and re-read values (buffered
// enums are just a second walk) and report any error with its line and
// column. A syntax error becomes a final `SyntaxError` token: the readers
// meet it in document order, so whichever error comes first is reported.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz_settings::file_format {

enum class TokenKind : uint8_t {
  BeginObject,
  EndObject,
  BeginArray,
  EndArray,
  Key,
  String,
  Unsigned,
  Signed,
  Float,
  True,
  False,
  Null,
  SyntaxError,  // always last; its text is the message
};

struct Token {
  TokenKind kind;
  uint32_t end = 0;         // offset just past the token's last byte
  uint32_t text_begin = 0;  // Key, String, SyntaxError: text in the arena
  uint32_t text_size = 0;
  uint32_t match = 0;       // Begin*: index of the matching End* (or of the SyntaxError)
  union {
    uint64_t u = 0;
    int64_t i;
    double f;
  };
};

struct TokenStream {
  std::string_view source;
  std::vector<Token> tokens;
  std::string arena;

  std::string_view text(const Token& t) const { return std::string_view(arena).substr(t.text_begin, t.text_size); }
};

TokenStream tokenize(std::string_view source);

// " at line L column C" for a position counted in bytes from the start: the
// column is the number of bytes of that line up to and including the byte
// at `end - 1` (0 at the start of a line).
std::string position_suffix(std::string_view source, size_t end);

}  // namespace qz_settings::file_format
