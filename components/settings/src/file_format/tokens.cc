#include "file_format/tokens.h"

#include <nlohmann/json.hpp>

#include <iterator>

namespace qz_settings::file_format {
namespace {

// A byte iterator that records how far the lexer has read.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, size_t* consumed, const char* base) : at_(at), consumed_(consumed), base_(base) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    *consumed_ = static_cast<size_t>(at_ - base_);
    return *this;
  }
  CountingIterator operator++(int) {
    auto copy = *this;
    ++*this;
    return copy;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  size_t* consumed_;
  const char* base_;
};

bool is_number_byte(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

class Collector {
 public:
  using json = nlohmann::json;

  Collector(TokenStream& out, const size_t* consumed) : out_(out), consumed_(consumed) {}

  bool null() { return push(TokenKind::Null); }
  bool boolean(bool value) { return push(value ? TokenKind::True : TokenKind::False); }
  bool number_integer(json::number_integer_t value) {
    Token& t = push_number(TokenKind::Signed);
    t.i = value;
    return true;
  }
  bool number_unsigned(json::number_unsigned_t value) {
    Token& t = push_number(TokenKind::Unsigned);
    t.u = value;
    return true;
  }
  bool number_float(json::number_float_t value, const json::string_t&) {
    Token& t = push_number(TokenKind::Float);
    t.f = value;
    return true;
  }
  bool string(json::string_t& value) { return push_text(TokenKind::String, value); }
  bool binary(json::binary_t&) { return false; }
  bool key(json::string_t& value) { return push_text(TokenKind::Key, value); }
  bool start_object(std::size_t) {
    open_.push_back(out_.tokens.size());
    return push(TokenKind::BeginObject);
  }
  bool end_object() { return close(TokenKind::EndObject); }
  bool start_array(std::size_t) {
    open_.push_back(out_.tokens.size());
    return push(TokenKind::BeginArray);
  }
  bool end_array() { return close(TokenKind::EndArray); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    std::string_view detail = ex.what();
    // An unexpected token is reported where it starts; a lexing error where it was found.
    if (detail.find("- unexpected") != std::string_view::npos && position >= 1 && position <= out_.source.size()) {
      position = token_start(position - 1) + 1;
    }
    syntax_error(position, detail);
    return false;
  }

  // A syntax error found before the library saw any token.
  void syntax_error_at(size_t end, std::string_view message) { add_error(end, message); }

  void finish() {
    // Containers left open point at the error that cut them short.
    for (size_t index : open_) out_.tokens[index].match = static_cast<uint32_t>(out_.tokens.size() - 1);
  }

 private:
  bool push(TokenKind kind) {
    Token t{};
    t.kind = kind;
    t.end = static_cast<uint32_t>(*consumed_);
    out_.tokens.push_back(t);
    if (open_.empty() && kind != TokenKind::BeginObject && kind != TokenKind::BeginArray) top_done_ = true;
    return true;
  }

  // The lexer reads one byte past a number before it hands it over.
  Token& push_number(TokenKind kind) {
    push(kind);
    Token& t = out_.tokens.back();
    if (t.end > 0 && t.end <= out_.source.size() && !is_number_byte(out_.source[t.end - 1])) --t.end;
    return t;
  }

  bool push_text(TokenKind kind, const std::string& value) {
    push(kind);
    Token& t = out_.tokens.back();
    t.text_begin = static_cast<uint32_t>(out_.arena.size());
    t.text_size = static_cast<uint32_t>(value.size());
    out_.arena += value;
    return true;
  }

  bool close(TokenKind kind) {
    size_t begin = open_.back();
    open_.pop_back();
    out_.tokens[begin].match = static_cast<uint32_t>(out_.tokens.size());
    push(kind);
    if (open_.empty()) top_done_ = true;
    return true;
  }

  void syntax_error(size_t position, std::string_view detail) {
    const std::string_view src = out_.source;
    // The library counts the byte it failed on; past the end means the text ran out.
    if (position > src.size() || (position == src.size() && detail.find("end of input") != std::string_view::npos &&
                                   detail.find("expected end of input") == std::string_view::npos)) {
      add_error(src.size(), eof_message(detail));
      return;
    }
    size_t at = position == 0 ? 1 : position;
    add_error(at, at_message(detail, at - 1));
  }

  std::string eof_message(std::string_view detail) const {
    if (detail.find("missing closing quote") != std::string_view::npos) return "EOF while parsing a string";
    if (detail.find("while parsing value") != std::string_view::npos) return "EOF while parsing a value";
    if (detail.find("while parsing array") != std::string_view::npos) return "EOF while parsing a list";
    return "EOF while parsing an object";
  }

  std::string at_message(std::string_view detail, size_t byte) const {
    auto has = [&](std::string_view s) { return detail.find(s) != std::string_view::npos; };
    if (top_done_ && open_.empty()) return "trailing characters";
    char c = out_.source[byte];
    if ((c == ']' || c == '}') && previous_significant(byte) == ',') return "trailing comma";
    if (has("control character")) return "control character (\\u0000-\\u001F) found while parsing a string";
    if (has("ill-formed UTF-8")) return "invalid unicode code point";
    if (has("invalid string")) return "invalid escape";
    if (has("invalid number")) return "invalid number";
    if (has("while parsing object key")) return "key must be a string";
    if (has("while parsing object separator")) return "expected `:`";
    if (has("while parsing object -")) return "expected `,` or `}`";
    if (has("while parsing array")) return "expected `,` or `]`";
    return "expected value";
  }

  // The first byte of the token whose last byte is at `last`.
  size_t token_start(size_t last) const {
    const std::string_view src = out_.source;
    if (src[last] == '"' && last > 0) {
      for (size_t i = last; i-- > 0;) {
        if (src[i] != '"') continue;
        size_t slashes = 0;
        while (i >= slashes + 1 && src[i - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 0) return i;
      }
      return last;
    }
    auto in_word = [](char c) { return is_number_byte(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    size_t start = last;
    if (in_word(src[last])) {
      while (start > 0 && in_word(src[start - 1])) --start;
    }
    return start;
  }

  char previous_significant(size_t byte) const {
    while (byte > 0) {
      char c = out_.source[--byte];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    }
    return '\0';
  }

  void add_error(size_t end, std::string_view message) {
    Token t{};
    t.kind = TokenKind::SyntaxError;
    t.end = static_cast<uint32_t>(end);
    t.text_begin = static_cast<uint32_t>(out_.arena.size());
    t.text_size = static_cast<uint32_t>(message.size());
    out_.arena += message;
    out_.tokens.push_back(t);
  }

  TokenStream& out_;
  const size_t* consumed_;
  std::vector<size_t> open_;
  bool top_done_ = false;
};

}  // namespace

TokenStream tokenize(std::string_view source) {
  TokenStream out;
  out.source = source;
  out.tokens.reserve(source.size() / 8 + 4);
  size_t consumed = 0;
  Collector collector(out, &consumed);
  if (source.starts_with("\xEF\xBB\xBF")) {
    // The library would skip a byte-order mark; the document may not have one.
    collector.syntax_error_at(1, "expected value");
  } else if (source.size() >= UINT32_MAX) {
    collector.syntax_error_at(0, "document too large");
  } else {
    CountingIterator first(source.data(), &consumed, source.data());
    CountingIterator last(source.data() + source.size(), &consumed, source.data());
    nlohmann::json::sax_parse(first, last, &collector, nlohmann::json::input_format_t::json, /*strict=*/true,
                              /*ignore_comments=*/false);
  }
  collector.finish();
  return out;
}

std::string position_suffix(std::string_view source, size_t end) {
  end = std::min(end, source.size());
  size_t line = 1, line_start = 0;
  for (size_t i = 0; i < end; ++i) {
    if (source[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  size_t column = end - line_start;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace qz_settings::file_format
