#pragma once
// How an area is filled: a solid colour, a two-stop linear gradient, a slash
// pattern or a noise grain. It is the paint of quads and paths in the scene,
// and the renderer's shaders read it as laid out here (72 bytes, every field
// 4-byte aligned), so the field order is fixed.
//
//   Background bg = solid_background(rgb(0x336699));
//   Background g = linear_gradient(90.0f, {red, 0.0f}, {blue, 1.0f});

#include <cstddef>
#include <cstdint>

#include <fmt/format.h>

#include "duve/color.h"

namespace duve {

enum class BackgroundTag : uint32_t { Solid = 0, LinearGradient = 1, PatternSlash = 2, NoiseGrain = 3 };

// The colour space a gradient interpolates in; the renderer gives non-zero
// values their meaning.
enum class ColorSpace : uint32_t { Default = 0 };

struct LinearColorStop {
  Hsla color;
  // Position along the gradient, 0..1.
  float percentage = 0.0f;

  constexpr bool operator==(const LinearColorStop&) const = default;
};

struct Background {
  BackgroundTag tag = BackgroundTag::Solid;
  ColorSpace color_space = ColorSpace::Default;
  // The colour of `Solid`, `PatternSlash` and `NoiseGrain`.
  Hsla solid;
  // The gradient's angle, or the pattern's one number parameter.
  float gradient_angle_or_pattern_height = 0.0f;
  LinearColorStop colors[2] = {};
  uint32_t pad = 0;

  // The same background with every colour's alpha multiplied by `factor`.
  constexpr Background opacity(float factor) const {
    Background b = *this;
    b.solid.a *= factor;
    b.colors[0].color.a *= factor;
    b.colors[1].color.a *= factor;
    return b;
  }

  constexpr bool operator==(const Background& o) const {
    return tag == o.tag && color_space == o.color_space && solid == o.solid &&
           gradient_angle_or_pattern_height == o.gradient_angle_or_pattern_height && colors[0] == o.colors[0] &&
           colors[1] == o.colors[1];
  }
};

static_assert(sizeof(LinearColorStop) == 20);
static_assert(sizeof(Background) == 72);
static_assert(offsetof(Background, solid) == 8);
static_assert(offsetof(Background, gradient_angle_or_pattern_height) == 24);
static_assert(offsetof(Background, colors) == 28);
static_assert(offsetof(Background, pad) == 68);

constexpr Background solid_background(Hsla color) {
  Background b;
  b.solid = color;
  return b;
}

constexpr Background linear_gradient(float angle, LinearColorStop from, LinearColorStop to) {
  Background b;
  b.tag = BackgroundTag::LinearGradient;
  b.gradient_angle_or_pattern_height = angle;
  b.colors[0] = from;
  b.colors[1] = to;
  return b;
}

constexpr Background pattern_slash(Hsla color, float height) {
  Background b;
  b.tag = BackgroundTag::PatternSlash;
  b.solid = color;
  b.gradient_angle_or_pattern_height = height;
  return b;
}

constexpr Background noise_grain(Hsla color, float amount) {
  Background b;
  b.tag = BackgroundTag::NoiseGrain;
  b.solid = color;
  b.gradient_angle_or_pattern_height = amount;
  return b;
}

}  // namespace duve

template <>
struct fmt::formatter<duve::LinearColorStop> : fmt::formatter<std::string_view> {
  auto format(const duve::LinearColorStop& s, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "LinearColorStop {{ color: {}, percentage: {} }}", s.color, s.percentage);
  }
};

template <>
struct fmt::formatter<duve::Background> : fmt::formatter<std::string_view> {
  auto format(const duve::Background& b, fmt::format_context& ctx) const {
    switch (b.tag) {
      case duve::BackgroundTag::LinearGradient:
        return fmt::format_to(ctx.out(), "LinearGradient({}, {}, {})", b.gradient_angle_or_pattern_height,
                              b.colors[0], b.colors[1]);
      case duve::BackgroundTag::PatternSlash:
        return fmt::format_to(ctx.out(), "PatternSlash({}, {})", b.solid, b.gradient_angle_or_pattern_height);
      case duve::BackgroundTag::NoiseGrain:
        return fmt::format_to(ctx.out(), "NoiseGrain({}, {})", b.solid, b.gradient_angle_or_pattern_height);
      case duve::BackgroundTag::Solid: break;
    }
    return fmt::format_to(ctx.out(), "Solid({})", b.solid);
  }
};
