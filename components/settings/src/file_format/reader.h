#pragma once
// A cursor over a token stream, with the document's error messages.
//
// Every reading function consumes exactly one value or fails; errors carry
// the position suffix. A reader positioned anywhere in the stream can be
// copied to walk a value a second time.

#include <string>
#include <string_view>

#include "file_format/tokens.h"
#include "util/error.h"

namespace qz_settings::file_format {

class Reader {
 public:
  explicit Reader(const TokenStream& stream, size_t pos = 0) : s_(&stream), pos_(pos) {}

  const Token& peek() const { return s_->tokens[pos_]; }
  size_t position() const { return pos_; }
  void seek(size_t pos) { pos_ = pos; }
  std::string_view text(const Token& t) const { return s_->text(t); }
  const TokenStream& stream() const { return *s_; }

  // The next token; a syntax error where it stands is returned as the error.
  util::Result<const Token*> next();
  // Past one whole value.
  util::Result<void> skip_value();
  // The position just past the value starting here, without moving.
  util::Result<size_t> value_end() const;

  util::Error error_at(const Token& t, std::string_view message) const;
  // "invalid type: <what was found>, expected <expected>"
  util::Error invalid_type(const Token& t, std::string_view expected) const;
  util::Error invalid_value(const Token& t, std::string_view expected) const;
  // How the error messages name a value: "null", "integer `5`", "map", ...
  std::string describe(const Token& t) const;

 private:
  const TokenStream* s_;
  size_t pos_;
};

}  // namespace qz_settings::file_format
