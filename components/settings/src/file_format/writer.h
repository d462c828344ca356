#pragma once
// The pretty printer of the settings file: two spaces per level, one member
// or element per line, "{}" and "[]" for empty containers, no line break at
// the end. Non-finite numbers are written as null.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz_settings::file_format {

class Writer {
 public:
  Writer() { out_.reserve(128); }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);

  void string(std::string_view value);
  void boolean(bool value);
  void null();
  void f32(float value);
  void f64(double value);
  void u64(uint64_t value);

  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_indent();
  void quote(std::string_view text);

  std::string out_;
  std::vector<size_t> counts_;  // members or elements written per open level
  bool after_key_ = false;
};

}  // namespace qz_settings::file_format
