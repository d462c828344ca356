#pragma once
// Colours. Every colour in the framework is an `Hsla`: hue, saturation,
// lightness and alpha, all fractions 0..1 (hue 0 and 1 are both red). `Rgba`
// is the exchange form: hexadecimal colours in theme and configuration text
// parse into an `Rgba`, which converts to `Hsla`.
//
//   auto c = Rgba::try_from("#336699");          // util::Result<Rgba>
//   Hsla accent = c->to_hsla();
//   Hsla over = Hsla::blend(background, accent.opacity(0.5f));
//
// Equality of `Hsla` is bitwise per component: 0.0 and -0.0 differ, and a NaN
// equals the same NaN.

#include <bit>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "util/error.h"

namespace duve {

struct Rgba;

struct Hsla {
  float h = 0.0f;
  float s = 0.0f;
  float l = 0.0f;
  float a = 0.0f;

  // Lays `top` over `bottom`; the result keeps the bottom's alpha.
  static Hsla blend(Hsla bottom, Hsla top);

  Rgba to_rgba() const;
  // The same colour with its alpha multiplied by `factor`.
  constexpr Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
  constexpr bool is_transparent() const { return a == 0.0f; }

  constexpr bool operator==(const Hsla& o) const {
    return std::bit_cast<uint32_t>(h) == std::bit_cast<uint32_t>(o.h) &&
           std::bit_cast<uint32_t>(s) == std::bit_cast<uint32_t>(o.s) &&
           std::bit_cast<uint32_t>(l) == std::bit_cast<uint32_t>(o.l) &&
           std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(o.a);
  }
};

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  // Parses "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (white space around it
  // is ignored, digits are case-insensitive).
  static util::Result<Rgba> try_from(std::string_view text);

  Hsla to_hsla() const;
  constexpr bool operator==(const Rgba&) const = default;
};

constexpr Hsla hsla(float h, float s, float l, float a) { return {h, s, l, a}; }
// 0xRRGGBB, opaque.
Hsla rgb(uint32_t hex);
// 0xRRGGBBAA.
Hsla rgba(uint32_t hex);

constexpr Hsla black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
constexpr Hsla white() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
constexpr Hsla transparent_black() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

}  // namespace duve

template <>
struct fmt::formatter<duve::Hsla> : fmt::formatter<std::string_view> {
  auto format(const duve::Hsla& c, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Hsla {{ h: {}, s: {}, l: {}, a: {} }}", c.h, c.s, c.l, c.a);
  }
};

template <>
struct fmt::formatter<duve::Rgba> : fmt::formatter<std::string_view> {
  auto format(const duve::Rgba& c, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Rgba {{ r: {}, g: {}, b: {}, a: {} }}", c.r, c.g, c.b, c.a);
  }
};
