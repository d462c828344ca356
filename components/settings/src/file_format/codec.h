#pragma once
// How each kind of value is read from and written to the settings file.
//
// `Codec<T>` has `read(Reader&, T&)`, which consumes one JSON value, and
// `write(Writer&, const T&)`. Codecs exist for the plain values (texts,
// booleans, numbers, paths), optionals (null is absent), lists, sets, maps
// keyed by text or by an enumeration, every enumeration with an `EnumInfo`
// table, and every record with a `RecordSchema` (record.h).

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "file_format/reader.h"
#include "file_format/writer.h"
#include "settings/enum_map.h"
#include "settings/enum_table.h"
#include "util/utf8.h"

namespace qz_settings::file_format {

template <class T>
struct Codec;

template <class T>
concept IsEnumeration = requires { EnumInfo<T>::names; };

inline std::optional<double> number_of(const Token& t) {
  switch (t.kind) {
    case TokenKind::Unsigned: return static_cast<double>(t.u);
    case TokenKind::Signed: return static_cast<double>(t.i);
    case TokenKind::Float: return t.f;
    default: return std::nullopt;
  }
}

// The nearest 32-bit float, or none when the number lies beyond its range.
inline std::optional<float> as_f32(double value) {
  constexpr double kOverflow = 3.4028235677973366e38;  // halfway between FLT_MAX and 2^128
  if (!(std::fabs(value) < kOverflow)) return std::nullopt;
  return static_cast<float>(value);
}

template <>
struct Codec<bool> {
  static util::Result<void> read(Reader& r, bool& out) {
    const Token* t = QZ_TRY(r.next());
    if (t->kind == TokenKind::True || t->kind == TokenKind::False) {
      out = t->kind == TokenKind::True;
      return {};
    }
    return std::unexpected(r.invalid_type(*t, "a boolean"));
  }
  static util::Result<void> write(Writer& w, bool value) {
    w.boolean(value);
    return {};
  }
};

template <>
struct Codec<std::string> {
  static util::Result<void> read(Reader& r, std::string& out) {
    const Token* t = QZ_TRY(r.next());
    if (t->kind != TokenKind::String) return std::unexpected(r.invalid_type(*t, "a string"));
    out = r.text(*t);
    return {};
  }
  static util::Result<void> write(Writer& w, const std::string& value) {
    w.string(value);
    return {};
  }
};

template <>
struct Codec<std::filesystem::path> {
  static util::Result<void> read(Reader& r, std::filesystem::path& out) {
    std::string text;
    QZ_TRY(Codec<std::string>::read(r, text));
    out = std::move(text);
    return {};
  }
  static util::Result<void> write(Writer& w, const std::filesystem::path& value) {
    if (!util::utf8::is_valid(value.native())) return util::fail("path contains invalid UTF-8 characters");
    w.string(value.native());
    return {};
  }
};

// Null, and numbers beyond the range of a 32-bit float, leave the member at
// its default: that is how a non-finite value comes back after a write.
template <>
struct Codec<float> {
  static util::Result<void> read(Reader& r, float& out) {
    const Token* t = QZ_TRY(r.next());
    if (t->kind == TokenKind::Null) return {};
    auto number = number_of(*t);
    if (!number) return std::unexpected(r.invalid_type(*t, "f32"));
    if (auto f = as_f32(*number)) out = *f;
    return {};
  }
  static util::Result<void> write(Writer& w, float value) {
    w.f32(value);
    return {};
  }
};

template <>
struct Codec<double> {
  static util::Result<void> read(Reader& r, double& out) {
    const Token* t = QZ_TRY(r.next());
    if (t->kind == TokenKind::Null) return {};
    auto number = number_of(*t);
    if (!number) return std::unexpected(r.invalid_type(*t, "f64"));
    out = *number;
    return {};
  }
  static util::Result<void> write(Writer& w, double value) {
    w.f64(value);
    return {};
  }
};

template <>
struct Codec<uint32_t> {
  static util::Result<void> read(Reader& r, uint32_t& out) {
    const Token* t = QZ_TRY(r.next());
    if (t->kind == TokenKind::Unsigned && t->u <= UINT32_MAX) {
      out = static_cast<uint32_t>(t->u);
      return {};
    }
    if (t->kind == TokenKind::Unsigned || t->kind == TokenKind::Signed) {
      return std::unexpected(r.invalid_value(*t, "u32"));
    }
    return std::unexpected(r.invalid_type(*t, "u32"));
  }
  static util::Result<void> write(Writer& w, uint32_t value) {
    w.u64(value);
    return {};
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static util::Result<void> read(Reader& r, std::optional<T>& out) {
    if (r.peek().kind == TokenKind::Null) {
      QZ_TRY(r.next());
      out.reset();
      return {};
    }
    T value{};
    QZ_TRY(Codec<T>::read(r, value));
    out = std::move(value);
    return {};
  }
  static util::Result<void> write(Writer& w, const std::optional<T>& value) {
    if (!value) {
      w.null();
      return {};
    }
    return Codec<T>::write(w, *value);
  }
};

// An optional number beyond the range of a 32-bit float reads as absent.
template <>
struct Codec<std::optional<float>> {
  static util::Result<void> read(Reader& r, std::optional<float>& out) {
    const Token* t = QZ_TRY(r.next());
    out.reset();
    if (t->kind == TokenKind::Null) return {};
    auto number = number_of(*t);
    if (!number) return std::unexpected(r.invalid_type(*t, "f32"));
    out = as_f32(*number);
    return {};
  }
  static util::Result<void> write(Writer& w, const std::optional<float>& value) {
    if (value) {
      w.f32(*value);
    } else {
      w.null();
    }
    return {};
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static util::Result<void> read(Reader& r, std::vector<T>& out) {
    const Token* t = QZ_TRY(r.next());
    if (t->kind != TokenKind::BeginArray) return std::unexpected(r.invalid_type(*t, "a sequence"));
    std::vector<T> items;
    while (r.peek().kind != TokenKind::EndArray) {
      T item{};
      QZ_TRY(Codec<T>::read(r, item));
      items.push_back(std::move(item));
    }
    QZ_TRY(r.next());
    out = std::move(items);
    return {};
  }
  static util::Result<void> write(Writer& w, const std::vector<T>& items) {
    w.begin_array();
    for (const auto& item : items) QZ_TRY(Codec<T>::write(w, item));
    w.end_array();
    return {};
  }
};

template <>
struct Codec<std::set<std::string>> {
  static util::Result<void> read(Reader& r, std::set<std::string>& out) {
    std::vector<std::string> items;
    QZ_TRY(Codec<std::vector<std::string>>::read(r, items));
    out = std::set<std::string>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return {};
  }
  static util::Result<void> write(Writer& w, const std::set<std::string>& items) {
    w.begin_array();
    for (const auto& item : items) w.string(item);
    w.end_array();
    return {};
  }
};

// Walks the members of an object: calls `member(key_token, key)` for each,
// which must consume the member's value.
template <class F>
util::Result<void> read_members(Reader& r, std::string_view expected, F&& member) {
  const Token* t = QZ_TRY(r.next());
  if (t->kind != TokenKind::BeginObject) return std::unexpected(r.invalid_type(*t, expected));
  while (true) {
    const Token* k = QZ_TRY(r.next());
    if (k->kind == TokenKind::EndObject) return {};
    QZ_TRY(member(*k, r.text(*k)));
  }
}

// Text keys; a repeated key replaces the earlier value.
template <class V>
struct Codec<std::map<std::string, V>> {
  static util::Result<void> read(Reader& r, std::map<std::string, V>& out) {
    std::map<std::string, V> entries;
    QZ_TRY(read_members(r, "a map", [&](const Token&, std::string_view key) -> util::Result<void> {
      V value{};
      QZ_TRY(Codec<V>::read(r, value));
      entries.insert_or_assign(std::string(key), std::move(value));
      return {};
    }));
    out = std::move(entries);
    return {};
  }
  static util::Result<void> write(Writer& w, const std::map<std::string, V>& entries) {
    w.begin_object();
    for (const auto& [key, value] : entries) {
      w.key(key);
      QZ_TRY(Codec<V>::write(w, value));
    }
    w.end_object();
    return {};
  }
};

template <class E>
util::Error unknown_variant(const Reader& r, const Token& t, std::string_view name) {
  return r.error_at(t, fmt::format("unknown variant `{}`, expected {}", name, enum_expected_list<E>()));
}

// An enumeration value: its name as a string, or an object whose one member
// is the name with null as its value (or `{}` when `empty_object_value`).
template <class E>
util::Result<void> read_enum(Reader& r, E& out, bool empty_object_value = false) {
  const Token* t = QZ_TRY(r.next());
  if (t->kind == TokenKind::String) {
    auto value = enum_from_name<E>(r.text(*t));
    if (!value) return std::unexpected(unknown_variant<E>(r, *t, r.text(*t)));
    out = *value;
    return {};
  }
  if (t->kind != TokenKind::BeginObject) return std::unexpected(r.error_at(*t, "expected value"));
  const Token* k = QZ_TRY(r.next());
  if (k->kind != TokenKind::Key) return std::unexpected(r.error_at(*k, "expected value"));
  auto value = enum_from_name<E>(r.text(*k));
  if (!value) return std::unexpected(unknown_variant<E>(r, *k, r.text(*k)));
  const Token& v = r.peek();
  bool unit = v.kind == TokenKind::Null ||
              (empty_object_value && v.kind == TokenKind::BeginObject && v.match == r.position() + 1);
  if (!unit) {
    QZ_TRY(r.value_end());  // a syntax error inside comes first
    return std::unexpected(r.invalid_type(v, "unit"));
  }
  QZ_TRY(r.skip_value());
  const Token* close = QZ_TRY(r.next());
  if (close->kind != TokenKind::EndObject) return std::unexpected(r.error_at(*close, "expected value"));
  out = *value;
  return {};
}

template <IsEnumeration E>
struct Codec<E> {
  static util::Result<void> read(Reader& r, E& out) { return read_enum(r, out); }
  static util::Result<void> write(Writer& w, E value) {
    w.string(enum_name(value));
    return {};
  }
};

// Keys are the enumeration's names; an unknown name fails, a repeated one
// replaces the earlier value.
template <class E, class V>
struct Codec<EnumMap<E, V>> {
  static util::Result<void> read(Reader& r, EnumMap<E, V>& out) {
    EnumMap<E, V> entries;
    QZ_TRY(read_members(r, "a map", [&](const Token& k, std::string_view key) -> util::Result<void> {
      auto which = enum_from_name<E>(key);
      if (!which) return std::unexpected(unknown_variant<E>(r, k, key));
      V value{};
      QZ_TRY(Codec<V>::read(r, value));
      entries.set(*which, std::move(value));
      return {};
    }));
    out = std::move(entries);
    return {};
  }
  static util::Result<void> write(Writer& w, const EnumMap<E, V>& entries) {
    w.begin_object();
    util::Result<void> result;
    entries.for_each([&](E key, const V& value) {
      if (!result) return;
      w.key(enum_name(key));
      result = Codec<V>::write(w, value);
    });
    w.end_object();
    return result;
  }
};

}  // namespace qz_settings::file_format
