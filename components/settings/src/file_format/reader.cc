#include "file_format/reader.h"

#include <fmt/format.h>

#include "file_format/numbers.h"

namespace qz_settings::file_format {
namespace {

// Quoted with the escapes a reader of the message expects.
std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

util::Result<const Token*> Reader::next() {
  const Token& t = s_->tokens[pos_];
  if (t.kind == TokenKind::SyntaxError) return std::unexpected(error_at(t, text(t)));
  ++pos_;
  return &t;
}

util::Result<size_t> Reader::value_end() const {
  const Token& t = s_->tokens[pos_];
  switch (t.kind) {
    case TokenKind::SyntaxError:
      return std::unexpected(error_at(t, text(t)));
    case TokenKind::BeginObject:
    case TokenKind::BeginArray: {
      const Token& end = s_->tokens[t.match];
      if (end.kind == TokenKind::SyntaxError) return std::unexpected(error_at(end, text(end)));
      return static_cast<size_t>(t.match) + 1;
    }
    default:
      return pos_ + 1;
  }
}

util::Result<void> Reader::skip_value() {
  pos_ = QZ_TRY(value_end());
  return {};
}

util::Error Reader::error_at(const Token& t, std::string_view message) const {
  return util::Error(std::string(message) + position_suffix(s_->source, t.end));
}

util::Error Reader::invalid_type(const Token& t, std::string_view expected) const {
  return error_at(t, fmt::format("invalid type: {}, expected {}", describe(t), expected));
}

util::Error Reader::invalid_value(const Token& t, std::string_view expected) const {
  return error_at(t, fmt::format("invalid value: {}, expected {}", describe(t), expected));
}

std::string Reader::describe(const Token& t) const {
  switch (t.kind) {
    case TokenKind::Null: return "null";
    case TokenKind::True: return "boolean `true`";
    case TokenKind::False: return "boolean `false`";
    case TokenKind::Unsigned: return fmt::format("integer `{}`", t.u);
    case TokenKind::Signed: return fmt::format("integer `{}`", t.i);
    case TokenKind::Float: return fmt::format("floating point `{}`", format_f64(t.f));
    case TokenKind::String:
    case TokenKind::Key: return "string " + quote_text(text(t));
    case TokenKind::BeginObject: return "map";
    case TokenKind::BeginArray: return "sequence";
    default: return "value";
  }
}

}  // namespace qz_settings::file_format
