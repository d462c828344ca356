#pragma once
// Enumerations whose variant names are kept with their declaration, so debug
// text cannot drift from the variant list.
//
//   #define DUVE_FLEX_WRAP(X) X(NoWrap) X(Wrap) X(WrapReverse)
//   DUVE_NAMED_ENUM(FlexWrap, uint8_t, DUVE_FLEX_WRAP)
//
// declares `enum class FlexWrap : uint8_t { NoWrap, Wrap, WrapReverse }` and
// `enum_name(FlexWrap)`, through which fmt prints the variant's name.

#include <concepts>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#define DUVE_ENUM_VARIANT_(name) name,
#define DUVE_ENUM_NAME_CASE_(name) \
  case Self::name:                 \
    return #name;

#define DUVE_NAMED_ENUM(Type, Underlying, VARIANTS)   \
  enum class Type : Underlying { VARIANTS(DUVE_ENUM_VARIANT_) }; \
  constexpr std::string_view enum_name(Type value) {  \
    using Self = Type;                                \
    switch (value) { VARIANTS(DUVE_ENUM_NAME_CASE_) } \
    return "?";                                       \
  }

namespace duve {

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { enum_name(e) } -> std::same_as<std::string_view>;
};

}  // namespace duve

template <duve::NamedEnum E>
struct fmt::formatter<E> : fmt::formatter<std::string_view> {
  auto format(E value, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(enum_name(value), ctx);
  }
};
