#include "file_format/writer.h"

#include <cmath>

#include "file_format/numbers.h"

namespace qz_settings::file_format {

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(counts_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_ += ',';
  newline_indent();
}

void Writer::key(std::string_view name) {
  if (counts_.back()++ > 0) out_ += ',';
  newline_indent();
  quote(name);
  out_ += ": ";
  after_key_ = true;
}

void Writer::open(char bracket) {
  before_value();
  out_ += bracket;
  counts_.push_back(0);
}

void Writer::close(char bracket) {
  size_t count = counts_.back();
  counts_.pop_back();
  if (count > 0) newline_indent();
  out_ += bracket;
}

void Writer::quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  size_t plain_from = 0;  // bytes that need no escape are copied in runs
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text, plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0x0f];
    }
  }
  out_.append(text, plain_from, text.size() - plain_from);
  out_ += '"';
}

void Writer::string(std::string_view value) {
  before_value();
  quote(value);
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::f32(float value) {
  before_value();
  out_ += std::isfinite(value) ? format_f32(value) : "null";
}

void Writer::f64(double value) {
  before_value();
  out_ += std::isfinite(value) ? format_f64(value) : "null";
}

void Writer::u64(uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

}  // namespace qz_settings::file_format
