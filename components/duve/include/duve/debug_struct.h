#pragma once
// Debug text of records whose fields may be unset (refinements, highlights):
// the type name and the set fields in order, closed with " }" when every
// field is set, ", .. }" when some are not and " { .. }" when none is.
//
//   DebugStruct d(out, "SizeRefinement");
//   d.field("width", r.width);     // an unset optional is skipped
//   d.field("height", r.height);
//   d.finish();                    // "SizeRefinement { width: 4px, .. }"

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace duve {

class DebugStruct {
 public:
  DebugStruct(std::string& out, std::string_view name) : out_(out) { out_.append(name); }

  // A field that is always present.
  template <class T>
  void field(std::string_view name, const T& value) {
    begin_field(name);
    fmt::format_to(std::back_inserter(out_), "{}", value);
  }

  // A field that may be unset: listed only when it is set.
  template <class T>
  void field(std::string_view name, const std::optional<T>& value) {
    if (value) {
      field(name, *value);
    } else {
      all_set_ = false;
    }
  }

  // A field listed only when `is_set`; `text` is its already formatted value.
  void field_if(std::string_view name, bool is_set, std::string_view text) {
    if (!is_set) {
      all_set_ = false;
      return;
    }
    begin_field(name);
    out_.append(text);
  }

  void finish() {
    if (!any_set_) {
      out_.append(" { .. }");
    } else {
      out_.append(all_set_ ? " }" : ", .. }");
    }
  }

 private:
  void begin_field(std::string_view name) {
    out_.append(any_set_ ? ", " : " { ");
    any_set_ = true;
    out_.append(name);
    out_.append(": ");
  }

  std::string& out_;
  bool any_set_ = false;
  bool all_set_ = true;
};

}  // namespace duve
