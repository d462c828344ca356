#pragma once
// Lengths as styles speak them, carried unresolved until a consumer knows the
// rem size and the base a fraction is taken of.
//
//   AbsoluteLength: pixels or rems.
//   DefiniteLength: an absolute length, or a fraction of a base (0.5 is half).
//   Length:         a definite length, or auto.
//
// Each is a kind and one float (8 bytes), so refinements holding many of them
// stay small and cheap to copy. Conversions run from the narrower to the wider
// type, so `px(4)` works wherever any of them is expected.
//
//   Pixels h = rems(1.5).to_pixels(px(16));          // 24px
//   Pixels lh = relative(0.25).to_pixels(px(16), rem);  // 4px of a 16px base

#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "duve/units.h"

namespace duve {

struct AbsoluteLength {
  enum class Kind : uint8_t { Pixels, Rems };

  Kind kind = Kind::Pixels;
  float value = 0.0f;

  constexpr AbsoluteLength() = default;
  constexpr AbsoluteLength(Pixels p) : kind(Kind::Pixels), value(p.value) {}
  constexpr AbsoluteLength(Rems r) : kind(Kind::Rems), value(r.value) {}

  constexpr bool is_zero() const { return value == 0.0f; }
  constexpr Pixels to_pixels(Pixels rem_size) const {
    return kind == Kind::Pixels ? Pixels(value) : Pixels(value * rem_size.value);
  }

  constexpr bool operator==(const AbsoluteLength&) const = default;
};

struct DefiniteLength {
  enum class Kind : uint8_t { Pixels, Rems, Fraction };

  Kind kind = Kind::Pixels;
  float value = 0.0f;

  constexpr DefiniteLength() = default;
  constexpr DefiniteLength(AbsoluteLength a)
      : kind(a.kind == AbsoluteLength::Kind::Pixels ? Kind::Pixels : Kind::Rems), value(a.value) {}
  constexpr DefiniteLength(Pixels p) : DefiniteLength(AbsoluteLength(p)) {}
  constexpr DefiniteLength(Rems r) : DefiniteLength(AbsoluteLength(r)) {}
  static constexpr DefiniteLength fraction(float f) {
    DefiniteLength d;
    d.kind = Kind::Fraction;
    d.value = f;
    return d;
  }

  constexpr bool is_fraction() const { return kind == Kind::Fraction; }
  constexpr std::optional<AbsoluteLength> absolute() const {
    switch (kind) {
      case Kind::Pixels: return AbsoluteLength(Pixels(value));
      case Kind::Rems: return AbsoluteLength(Rems(value));
      case Kind::Fraction: break;
    }
    return std::nullopt;
  }

  // A fraction is taken of `base` resolved to pixels.
  constexpr Pixels to_pixels(AbsoluteLength base, Pixels rem_size) const {
    if (kind == Kind::Fraction) return Pixels(value * base.to_pixels(rem_size).value);
    return absolute()->to_pixels(rem_size);
  }

  constexpr bool operator==(const DefiniteLength&) const = default;
};

struct Length {
  enum class Kind : uint8_t { Pixels, Rems, Fraction, Auto };

  Kind kind = Kind::Auto;
  float value = 0.0f;

  // The default length is auto.
  constexpr Length() = default;
  constexpr Length(DefiniteLength d) : kind(static_cast<Kind>(d.kind)), value(d.value) {}
  constexpr Length(AbsoluteLength a) : Length(DefiniteLength(a)) {}
  constexpr Length(Pixels p) : Length(DefiniteLength(p)) {}
  constexpr Length(Rems r) : Length(DefiniteLength(r)) {}

  constexpr bool is_auto() const { return kind == Kind::Auto; }
  constexpr std::optional<DefiniteLength> definite() const {
    if (kind == Kind::Auto) return std::nullopt;
    DefiniteLength d;
    d.kind = static_cast<DefiniteLength::Kind>(kind);
    d.value = value;
    return d;
  }

  constexpr bool operator==(const Length&) const = default;
};

constexpr Length auto_length() { return Length(); }
// A fraction of the consumer's base: the parent's size for layout, the font
// size for a line height.
constexpr DefiniteLength relative(float fraction) { return DefiniteLength::fraction(fraction); }

}  // namespace duve

template <>
struct fmt::formatter<duve::AbsoluteLength> : fmt::formatter<float> {
  auto format(const duve::AbsoluteLength& l, fmt::format_context& ctx) const {
    if (l.kind == duve::AbsoluteLength::Kind::Rems) return fmt::format_to(ctx.out(), "{}rem", l.value);
    return fmt::format_to(ctx.out(), "{}px", l.value);
  }
};

template <>
struct fmt::formatter<duve::DefiniteLength> : fmt::formatter<float> {
  auto format(const duve::DefiniteLength& l, fmt::format_context& ctx) const {
    if (l.is_fraction()) {
      // Whole percent, truncated: 0.505 is "50%".
      return fmt::format_to(ctx.out(), "{}%", duve::saturating_cast<int64_t>(l.value * 100.0f));
    }
    return fmt::format_to(ctx.out(), "{}", *l.absolute());
  }
};

template <>
struct fmt::formatter<duve::Length> : fmt::formatter<float> {
  auto format(const duve::Length& l, fmt::format_context& ctx) const {
    if (l.is_auto()) return fmt::format_to(ctx.out(), "auto");
    return fmt::format_to(ctx.out(), "{}", *l.definite());
  }
};
