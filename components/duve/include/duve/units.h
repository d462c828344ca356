#pragma once
// The units the framework measures in.
//
// `Pixels` are logical pixels, what views and styles speak. `ScaledPixels` are
// logical pixels times the window's scale factor: the unit of the layout
// engine's input and of the scene. `DevicePixels` are whole pixels of a
// texture or an image. `Rems` are multiples of the window's rem size.
//
//   Pixels w = px(12.5);
//   ScaledPixels device = w.scale(2.0f);   // 25 scaled pixels
//
// Ordering (`<`, `std::max`, sorting) of the float units uses the total order
// of 32-bit floats, so it never fails: -0 sorts below +0 and NaN has a fixed
// place. Equality stays plain float equality.

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

namespace duve {

// The total order of 32-bit floats as a signed integer key: all bits but the
// sign are flipped for negative values.
constexpr int32_t total_order_key(float value) {
  int32_t bits = std::bit_cast<int32_t>(value);
  return bits ^ ((bits >> 31) & 0x7fffffff);
}

constexpr std::strong_ordering total_order(float a, float b) { return total_order_key(a) <=> total_order_key(b); }

struct PixelsTag {};
struct ScaledPixelsTag {};
struct RemsTag {};

// Float to integer conversion that truncates toward zero, saturates at the
// integer's limits and maps NaN to 0, instead of being undefined out of range.
template <class Int>
constexpr Int saturating_cast(float value) {
  if (value != value) return 0;
  if (value <= static_cast<float>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (value >= static_cast<float>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// A float measured in one unit. The tag keeps the units apart at compile time.
template <class Tag>
struct FloatUnit {
  float value = 0.0f;

  constexpr FloatUnit() = default;
  constexpr explicit FloatUnit(float v) : value(v) {}

  constexpr float to_f32() const { return value; }

  constexpr FloatUnit operator-() const { return FloatUnit(-value); }
  constexpr FloatUnit operator+(FloatUnit o) const { return FloatUnit(value + o.value); }
  constexpr FloatUnit operator-(FloatUnit o) const { return FloatUnit(value - o.value); }
  constexpr FloatUnit operator*(float f) const { return FloatUnit(value * f); }
  constexpr FloatUnit operator/(float f) const { return FloatUnit(value / f); }
  constexpr float operator/(FloatUnit o) const { return value / o.value; }
  constexpr FloatUnit& operator+=(FloatUnit o) { return value += o.value, *this; }
  constexpr FloatUnit& operator-=(FloatUnit o) { return value -= o.value, *this; }
  constexpr FloatUnit& operator*=(float f) { return value *= f, *this; }
  friend constexpr FloatUnit operator*(float f, FloatUnit u) { return FloatUnit(f * u.value); }

  constexpr bool operator==(const FloatUnit& o) const { return value == o.value; }
  constexpr std::strong_ordering operator<=>(const FloatUnit& o) const { return total_order(value, o.value); }

  // Logical pixels times the window's scale factor.
  constexpr FloatUnit<ScaledPixelsTag> scale(float factor) const
    requires std::is_same_v<Tag, PixelsTag>
  {
    return FloatUnit<ScaledPixelsTag>(value * factor);
  }

  FloatUnit floor() const { return FloatUnit(std::floor(value)); }
  FloatUnit ceil() const { return FloatUnit(std::ceil(value)); }
  FloatUnit round() const { return FloatUnit(std::round(value)); }
  FloatUnit abs() const { return FloatUnit(std::fabs(value)); }
};

using Pixels = FloatUnit<PixelsTag>;
using ScaledPixels = FloatUnit<ScaledPixelsTag>;
using Rems = FloatUnit<RemsTag>;

constexpr Pixels px(float value) { return Pixels(value); }
constexpr Rems rems(float value) { return Rems(value); }
constexpr ScaledPixels scaled_px(float value) { return ScaledPixels(value); }

// Whole device pixels of a texture or an image.
struct DevicePixels {
  int32_t value = 0;

  constexpr DevicePixels() = default;
  constexpr explicit DevicePixels(int32_t v) : value(v) {}

  constexpr DevicePixels operator+(DevicePixels o) const { return DevicePixels(value + o.value); }
  constexpr DevicePixels operator-(DevicePixels o) const { return DevicePixels(value - o.value); }
  constexpr DevicePixels operator*(int32_t f) const { return DevicePixels(value * f); }
  constexpr DevicePixels operator/(int32_t f) const { return DevicePixels(value / f); }
  constexpr DevicePixels& operator+=(DevicePixels o) { return value += o.value, *this; }
  constexpr DevicePixels& operator-=(DevicePixels o) { return value -= o.value, *this; }
  constexpr auto operator<=>(const DevicePixels&) const = default;
};

constexpr DevicePixels device_px(int32_t value) { return DevicePixels(value); }

// Whether a component counts as positive for emptiness tests; NaN does not.
template <class T>
constexpr bool is_positive(T v) {
  if constexpr (std::is_arithmetic_v<T>) {
    return v > T{};
  } else if constexpr (std::is_same_v<T, DevicePixels>) {
    return v.value > 0;
  } else {
    return v.value > 0.0f;
  }
}

}  // namespace duve

template <>
struct fmt::formatter<duve::Pixels> : fmt::formatter<float> {
  auto format(duve::Pixels v, fmt::format_context& ctx) const { return fmt::format_to(ctx.out(), "{}px", v.value); }
};

template <>
struct fmt::formatter<duve::ScaledPixels> : fmt::formatter<float> {
  auto format(duve::ScaledPixels v, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{} px (scaled)", v.value);
  }
};

template <>
struct fmt::formatter<duve::Rems> : fmt::formatter<float> {
  auto format(duve::Rems v, fmt::format_context& ctx) const { return fmt::format_to(ctx.out(), "{}rem", v.value); }
};

template <>
struct fmt::formatter<duve::DevicePixels> : fmt::formatter<int32_t> {
  auto format(duve::DevicePixels v, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{} px (device)", v.value);
  }
};
