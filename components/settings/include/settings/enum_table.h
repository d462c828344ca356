#pragma once
// Enumerations described once, as a table.
//
// Every enumeration of the settings document declares its values in order
// and specialises `EnumInfo` with their stored names in the same order; the
// names, the order, parsing and the reader's "expected ..." lists all derive
// from that one table:
//
//   enum class ThemeMode : uint8_t { System, Light, Dark };
//   template <> struct EnumInfo<ThemeMode> {
//     static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
//   };
//   enum_name(ThemeMode::Dark) == "dark"; enum_from_name<ThemeMode>("light");
//
// An enumeration that also reads older names lists every accepted name, in
// the order its error message gives them, as `accepted`.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qz_settings {

template <class E>
struct EnumInfo;

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

template <class E>
inline constexpr size_t enum_count = EnumInfo<E>::names.size();

template <class E>
constexpr size_t enum_index(E value) {
  return static_cast<size_t>(value);
}

template <class E>
constexpr std::string_view enum_name(E value) {
  return EnumInfo<E>::names[enum_index(value)];
}

template <class E>
constexpr std::array<E, enum_count<E>> enum_values() {
  std::array<E, enum_count<E>> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<E>(i);
  return values;
}

namespace detail {
template <class E>
concept HasAcceptedNames = requires { EnumInfo<E>::accepted; };
}  // namespace detail

// Every name the reader takes, in the order of its error message.
template <class E>
constexpr auto enum_accepted() {
  if constexpr (detail::HasAcceptedNames<E>) {
    return EnumInfo<E>::accepted;
  } else {
    std::array<EnumName<E>, enum_count<E>> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = {EnumInfo<E>::names[i], static_cast<E>(i)};
    return all;
  }
}

// Exact, case-sensitive; older names included.
template <class E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (const auto& entry : enum_accepted<E>()) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

// "`a` or `b`" for two names, "one of `a`, `b`, `c`" for more.
std::string expected_names_text(const std::string_view* names, size_t count);

template <class E>
std::string enum_expected_list() {
  constexpr auto accepted = enum_accepted<E>();
  std::array<std::string_view, accepted.size()> names{};
  for (size_t i = 0; i < accepted.size(); ++i) names[i] = accepted[i].name;
  return expected_names_text(names.data(), names.size());
}

}  // namespace qz_settings
