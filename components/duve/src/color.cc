#include "duve/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "util/utf8.h"

namespace duve {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

struct Rgb {
  float r, g, b;
};

Rgb hsl_to_rgb(const Hsla& c) {
  float chroma = (1.0f - std::fabs(2.0f * c.l - 1.0f)) * c.s;
  float m = c.l - chroma / 2.0f;
  float h6 = c.h * 6.0f;
  float x = chroma * (1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f)) + m;
  float cm = chroma + m;
  Rgb rgb;
  switch (static_cast<int>(std::floor(h6))) {
    case 0:
    case 6: rgb = {cm, x, m}; break;
    case 1: rgb = {x, cm, m}; break;
    case 2: rgb = {m, cm, x}; break;
    case 3: rgb = {m, x, cm}; break;
    case 4: rgb = {x, m, cm}; break;
    default: rgb = {cm, m, x}; break;
  }
  return {clamp01(rgb.r), clamp01(rgb.g), clamp01(rgb.b)};
}

Hsla rgb_to_hsl(float r, float g, float b, float a) {
  float max = std::max({r, g, b});
  float min = std::min({r, g, b});
  float delta = max - min;
  float l = (max + min) / 2.0f;
  float s = 0.0f;
  if (l != 0.0f && l != 1.0f) s = l < 0.5f ? delta / (2.0f * l) : delta / (2.0f - 2.0f * l);
  float h = 0.0f;
  if (delta != 0.0f) {
    if (max == r) {
      float sector = std::fmod((g - b) / delta, 6.0f);
      if (sector < 0.0f) sector += 6.0f;
      h = sector / 6.0f;
    } else if (max == g) {
      h = ((b - r) / delta + 2.0f) / 6.0f;
    } else {
      h = ((r - g) / delta + 4.0f) / 6.0f;
    }
  }
  return {h, s, l, a};
}

constexpr std::string_view kExpectedForms = "Expected #rgb, #rgba, #rrggbb, or #rrggbbaa";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";

std::optional<uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// An unsigned byte in base 16, as integer parsing reads it: one leading plus
// sign is accepted when digits follow it.
std::optional<uint8_t> parse_hex_byte(std::string_view digits) {
  if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
  unsigned value = 0;
  for (char c : digits) {
    auto d = hex_digit(c);
    if (!d) return std::nullopt;
    value = value * 16 + *d;
  }
  return static_cast<uint8_t>(value);
}

bool is_char_boundary(std::string_view text, size_t index) {
  return index >= text.size() || (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80;
}

}  // namespace

Rgba Hsla::to_rgba() const {
  Rgb rgb = hsl_to_rgb(*this);
  return {rgb.r, rgb.g, rgb.b, a};
}

Hsla Rgba::to_hsla() const { return rgb_to_hsl(r, g, b, a); }

Hsla Hsla::blend(Hsla bottom, Hsla top) {
  if (top.a >= 1.0f) return top;
  if (top.a <= 0.0f) return bottom;
  Rgb lower = hsl_to_rgb(bottom);
  Rgb upper = hsl_to_rgb(top);
  auto mix = [&](float b, float t) { return (1.0f - top.a) * b + top.a * t; };
  return rgb_to_hsl(mix(lower.r, upper.r), mix(lower.g, upper.g), mix(lower.b, upper.b), bottom.a);
}

Hsla rgb(uint32_t hex) {
  return Rgba{static_cast<float>((hex >> 16) & 0xff) / 255.0f, static_cast<float>((hex >> 8) & 0xff) / 255.0f,
              static_cast<float>(hex & 0xff) / 255.0f, 1.0f}
      .to_hsla();
}

Hsla rgba(uint32_t hex) {
  return Rgba{static_cast<float>((hex >> 24) & 0xff) / 255.0f, static_cast<float>((hex >> 16) & 0xff) / 255.0f,
              static_cast<float>((hex >> 8) & 0xff) / 255.0f, static_cast<float>(hex & 0xff) / 255.0f}
      .to_hsla();
}

util::Result<Rgba> Rgba::try_from(std::string_view value) {
  std::string_view trimmed = util::utf8::trim_whitespace(value);
  if (trimmed.empty() || trimmed.front() != '#') {
    return util::fail("invalid RGBA hex color: '{}'. {}", value, kExpectedForms);
  }
  std::string_view digits = trimmed.substr(1);

  size_t width;  // hex digits per component
  size_t count;  // components written out; a missing alpha is opaque
  switch (digits.size()) {
    case 3: width = 1, count = 3; break;
    case 4: width = 1, count = 4; break;
    case 6: width = 2, count = 3; break;
    case 8: width = 2, count = 4; break;
    default: return util::fail("invalid RGBA hex color: '{}'. {}", value, kExpectedForms);
  }

  static constexpr std::array<std::string_view, 4> kShort = {
      "r component of #rgb/#rgba", "g component of #rgb/#rgba", "b component of #rgb/#rgba", "a component of #rgba"};
  static constexpr std::array<std::string_view, 4> kLong = {
      "r component of #rrggbb/#rrggbbaa", "g component of #rrggbb/#rrggbbaa", "b component of #rrggbb/#rrggbbaa",
      "a component of #rrggbbaa"};

  std::array<uint8_t, 4> bytes = {0, 0, 0, 255};
  for (size_t i = 0; i < count; ++i) {
    size_t start = i * width;
    size_t end = start + width;
    if (!is_char_boundary(digits, start) || !is_char_boundary(digits, end)) {
      return util::fail("invalid unicode characters in color: {} for value: '{}'", (width == 1 ? kShort : kLong)[i],
                        value);
    }
    auto byte = parse_hex_byte(digits.substr(start, width));
    if (!byte) return util::fail(std::string(kInvalidDigit));
    bytes[i] = width == 1 ? static_cast<uint8_t>(*byte * 17) : *byte;
  }
  return Rgba{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

}  // namespace duve
