#pragma once
// Records described once, key by key, for both reading and writing.
//
// A record's schema lists its fields in declared order (the order of the
// array form); the writer emits them in that order, leaving out the fields
// that are never written and those whose write condition fails:
//
//   RecordBuilder<ChromeColor>("struct ChromeColor")
//       .field("hue", &ChromeColor::hue, {.required = true})
//       ...
//       .field("appearance", &ChromeColor::appearance, {.when = WriteWhen::IfPresent})
//       .build();
//
// Reading starts from the record's member defaults (`R{}`): a missing key
// keeps its default, a missing required key fails, a known key given twice
// fails, unknown keys are skipped.

#include <bitset>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "file_format/codec.h"
#include "util/fatal.h"

namespace qz_settings::file_format {

enum class WriteWhen : uint8_t { Always, IfPresent, IfNotEmpty, IfTrue, IfFalse, Never };

template <class R>
struct FieldOptions {
  bool required = false;
  WriteWhen when = WriteWhen::Always;
  std::vector<std::string_view> aliases = {};  // older names filling the same field
  std::function<bool(const R&)> write_if = {};  // replaces `when`
  std::function<void(R&)> on_missing = {};       // instead of keeping the default
};

template <class R>
struct FieldDef {
  std::string_view key;
  FieldOptions<R> options;
  std::function<util::Result<void>(Reader&, R&)> read;
  std::function<util::Result<void>(Writer&, const R&)> write;
  std::function<bool(const R&)> written;  // empty: always
};

inline constexpr size_t kMaxFields = 128;

template <class R>
struct RecordDef {
  std::string expected;  // "struct Project"
  std::vector<FieldDef<R>> fields;
  std::vector<std::pair<std::string_view, size_t>> lookup;  // sorted names (aliases included)

  std::optional<size_t> find(std::string_view key) const {
    auto it = std::lower_bound(lookup.begin(), lookup.end(), key,
                               [](const auto& entry, std::string_view k) { return entry.first < k; });
    if (it == lookup.end() || it->first != key) return std::nullopt;
    return it->second;
  }
};

template <class Access, class Rec>
decltype(auto) access_of(const Access& access, Rec& record) {
  if constexpr (std::is_member_object_pointer_v<Access>) {
    return (record.*access);
  } else {
    return access(record);
  }
}

template <class R>
class RecordBuilder {
 public:
  explicit RecordBuilder(std::string expected) { def_.expected = std::move(expected); }

  // `access` is a data member pointer or a callable giving a reference to
  // the field; the codec is `Codec<field type>` unless one is named.
  template <class C = void, class Access>
  RecordBuilder& field(std::string_view key, Access access, FieldOptions<R> options = {}) {
    using V = std::remove_cvref_t<decltype(access_of(access, std::declval<R&>()))>;
    using UseCodec = std::conditional_t<std::is_void_v<C>, Codec<V>, C>;
    FieldDef<R> f;
    f.key = key;
    f.read = [access](Reader& r, R& record) { return UseCodec::read(r, access_of(access, record)); };
    f.write = [access](Writer& w, const R& record) { return UseCodec::write(w, access_of(access, record)); };
    f.written = options.write_if ? options.write_if : condition<V>(options.when, access);
    f.options = std::move(options);
    def_.fields.push_back(std::move(f));
    return *this;
  }

  RecordDef<R> build() {
    if (def_.fields.size() > kMaxFields) util::fatal("settings record has too many fields");
    for (size_t i = 0; i < def_.fields.size(); ++i) {
      def_.lookup.emplace_back(def_.fields[i].key, i);
      for (std::string_view alias : def_.fields[i].options.aliases) def_.lookup.emplace_back(alias, i);
    }
    std::sort(def_.lookup.begin(), def_.lookup.end());
    return std::move(def_);
  }

 private:
  template <class V, class Access>
  static std::function<bool(const R&)> condition(WriteWhen when, Access access) {
    switch (when) {
      case WriteWhen::Always:
        return {};
      case WriteWhen::Never:
        return [](const R&) { return false; };
      case WriteWhen::IfPresent:
        if constexpr (requires(const V& v) { v.has_value(); }) {
          return [access](const R& r) { return access_of(access, r).has_value(); };
        }
        break;
      case WriteWhen::IfNotEmpty:
        if constexpr (requires(const V& v) { v.empty(); }) {
          return [access](const R& r) { return !access_of(access, r).empty(); };
        }
        break;
      case WriteWhen::IfTrue:
      case WriteWhen::IfFalse:
        if constexpr (std::is_same_v<V, bool>) {
          bool wanted = when == WriteWhen::IfTrue;
          return [access, wanted](const R& r) { return access_of(access, r) == wanted; };
        }
        break;
    }
    util::fatal("settings field has a write condition its type does not support");
  }

  RecordDef<R> def_;
};

inline std::string length_text(size_t count) {
  return std::to_string(count) + (count == 1 ? " element" : " elements");
}

template <class R>
util::Error invalid_length(const Reader& r, const Token& t, const RecordDef<R>& def, size_t n) {
  return r.error_at(t, fmt::format("invalid length {}, expected {} with {}", n, def.expected,
                                   length_text(def.fields.size())));
}

// Reads the members of an object form into `out`, which holds the defaults.
template <class R>
util::Result<void> read_record_object(const RecordDef<R>& def, Reader& r, R& out) {
  std::bitset<kMaxFields> seen;
  QZ_TRY(r.next());  // '{'
  while (true) {
    const Token* k = QZ_TRY(r.next());
    if (k->kind == TokenKind::EndObject) {
      for (size_t i = 0; i < def.fields.size(); ++i) {
        if (seen[i]) continue;
        const auto& f = def.fields[i];
        if (f.options.required) return std::unexpected(r.error_at(*k, fmt::format("missing field `{}`", f.key)));
        if (f.options.on_missing) f.options.on_missing(out);
      }
      return {};
    }
    auto index = def.find(r.text(*k));
    if (!index) {
      QZ_TRY(r.skip_value());
      continue;
    }
    if (seen[*index]) {
      return std::unexpected(r.error_at(*k, fmt::format("duplicate field `{}`", def.fields[*index].key)));
    }
    seen[*index] = true;
    QZ_TRY(def.fields[*index].read(r, out));
  }
}

// The array form: values in declared order.
template <class R>
util::Result<void> read_record_array(const RecordDef<R>& def, Reader& r, R& out) {
  QZ_TRY(r.next());  // '['
  size_t given = 0;
  while (given < def.fields.size() && r.peek().kind != TokenKind::EndArray) {
    QZ_TRY(def.fields[given].read(r, out));
    ++given;
  }
  if (r.peek().kind != TokenKind::EndArray) {
    QZ_TRY(r.value_end());  // a syntax error comes first
    return std::unexpected(r.error_at(r.peek(), "trailing characters"));
  }
  const Token* close = QZ_TRY(r.next());
  for (size_t i = given; i < def.fields.size(); ++i) {
    const auto& f = def.fields[i];
    if (f.options.required) return std::unexpected(invalid_length(r, *close, def, i));
    if (f.options.on_missing) f.options.on_missing(out);
  }
  return {};
}

template <class R>
util::Result<void> read_record(const RecordDef<R>& def, Reader& r, R& out) {
  const Token& t = r.peek();
  if (t.kind == TokenKind::SyntaxError) return std::unexpected(r.error_at(t, r.text(t)));
  if (t.kind != TokenKind::BeginObject && t.kind != TokenKind::BeginArray) {
    QZ_TRY(r.value_end());
    return std::unexpected(r.invalid_type(t, def.expected));
  }
  out = R{};
  return t.kind == TokenKind::BeginObject ? read_record_object(def, r, out) : read_record_array(def, r, out);
}

template <class R>
util::Result<void> write_record_fields(const RecordDef<R>& def, Writer& w, const R& value) {
  for (const auto& f : def.fields) {
    if (f.written && !f.written(value)) continue;
    w.key(f.key);
    QZ_TRY(f.write(w, value));
  }
  return {};
}

template <class R>
util::Result<void> write_record(const RecordDef<R>& def, Writer& w, const R& value) {
  w.begin_object();
  QZ_TRY(write_record_fields(def, w, value));
  w.end_object();
  return {};
}

// Specialised for every record of the document (schemas.h).
template <class R>
struct RecordSchema;

template <class T>
concept HasSchema = requires { RecordSchema<T>::def(); };

template <HasSchema R>
struct Codec<R> {
  static util::Result<void> read(Reader& r, R& out) { return read_record(RecordSchema<R>::def(), r, out); }
  static util::Result<void> write(Writer& w, const R& value) { return write_record(RecordSchema<R>::def(), w, value); }
};

}  // namespace qz_settings::file_format
