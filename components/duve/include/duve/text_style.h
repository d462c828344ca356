#pragma once
// Text styles. `TextStyle` is a resolved style; `TextStyleRefinement` is the
// override an element pushes down to its descendants. The window resolves the
// current style by applying its stack of refinements, oldest first, to the
// `TextStyle` default.
//
//   TextStyleRefinement r;
//   r.font_size = px(13);
//   r.color = rgb(0x202020);
//   TextStyle style;          // ".SystemUIFont", 1rem, black, ...
//   style.refine(r);
//
// The field lists live in DUVE_TEXT_STYLE_FIELDS only: both records, their
// refinement, equality and debug text are generated from it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "duve/color.h"
#include "duve/enum_names.h"
#include "duve/length.h"
#include "duve/refinement.h"
#include "duve/shared_string.h"

namespace duve {

#define DUVE_FONT_STYLE(X) X(Normal) X(Italic) X(Oblique)
DUVE_NAMED_ENUM(FontStyle, uint8_t, DUVE_FONT_STYLE)

#define DUVE_WHITE_SPACE(X) X(Normal) X(Nowrap)
DUVE_NAMED_ENUM(WhiteSpace, uint8_t, DUVE_WHITE_SPACE)

#define DUVE_TEXT_ALIGN(X) X(Left) X(Center) X(Right)
DUVE_NAMED_ENUM(TextAlign, uint8_t, DUVE_TEXT_ALIGN)

struct FontWeight {
  float value = 400.0f;

  static constexpr FontWeight thin() { return {100.0f}; }
  static constexpr FontWeight extra_light() { return {200.0f}; }
  static constexpr FontWeight light() { return {300.0f}; }
  static constexpr FontWeight normal() { return {400.0f}; }
  static constexpr FontWeight medium() { return {500.0f}; }
  static constexpr FontWeight semibold() { return {600.0f}; }
  static constexpr FontWeight bold() { return {700.0f}; }
  static constexpr FontWeight extra_bold() { return {800.0f}; }
  static constexpr FontWeight black() { return {900.0f}; }

  constexpr bool operator==(const FontWeight&) const = default;
};

// OpenType feature settings: a shared, immutable list of (tag, value) pairs.
// Copies share the list; equality compares the entries.
class FontFeatures {
 public:
  using Entry = std::pair<SharedString, uint32_t>;

  FontFeatures() = default;
  explicit FontFeatures(std::vector<Entry> entries)
      : entries_(std::make_shared<const std::vector<Entry>>(std::move(entries))) {}

  // Contextual alternates off: ("calt", 0).
  static FontFeatures disable_ligatures() { return FontFeatures({Entry(SharedString("calt"), 0)}); }

  std::span<const Entry> entries() const {
    return entries_ ? std::span<const Entry>(*entries_) : std::span<const Entry>();
  }
  bool empty() const { return entries().empty(); }

  bool operator==(const FontFeatures& o) const {
    auto a = entries();
    auto b = o.entries();
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::shared_ptr<const std::vector<Entry>> entries_;
};

// Family names tried after a font's own family: a shared, immutable list.
class FontFallbacks {
 public:
  FontFallbacks() = default;
  explicit FontFallbacks(std::vector<SharedString> families)
      : families_(std::make_shared<const std::vector<SharedString>>(std::move(families))) {}

  std::span<const SharedString> families() const {
    return families_ ? std::span<const SharedString>(*families_) : std::span<const SharedString>();
  }

  bool operator==(const FontFallbacks& o) const {
    auto a = families();
    auto b = o.families();
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::shared_ptr<const std::vector<SharedString>> families_;
};

struct UnderlineStyle {
  Pixels thickness;
  std::optional<Hsla> color;
  bool wavy = false;

  bool operator==(const UnderlineStyle&) const = default;
};

struct StrikethroughStyle {
  Pixels thickness;
  std::optional<Hsla> color;

  bool operator==(const StrikethroughStyle&) const = default;
};

// Where a line that does not fit is cut, and the marker shown in its place.
struct TextOverflow {
  enum class Kind : uint8_t { Truncate, TruncateStart };

  Kind kind = Kind::Truncate;
  SharedString marker;

  static TextOverflow truncate(SharedString marker) { return {Kind::Truncate, std::move(marker)}; }
  static TextOverflow truncate_start(SharedString marker) { return {Kind::TruncateStart, std::move(marker)}; }

  bool operator==(const TextOverflow&) const = default;
};

// name, type in `TextStyle`, default
#define DUVE_TEXT_STYLE_FIELDS(X)                                       \
  X(color, Hsla, black())                                               \
  X(font_family, SharedString, SharedString(".SystemUIFont"))           \
  X(font_features, FontFeatures, FontFeatures())                        \
  X(font_fallbacks, std::optional<FontFallbacks>, std::nullopt)         \
  X(font_size, AbsoluteLength, rems(1.0f))                              \
  X(line_height, DefiniteLength, relative(1.618034f))                   \
  X(font_weight, FontWeight, FontWeight::normal())                      \
  X(font_style, FontStyle, FontStyle::Normal)                           \
  X(background_color, std::optional<Hsla>, std::nullopt)                \
  X(underline, std::optional<UnderlineStyle>, std::nullopt)             \
  X(strikethrough, std::optional<StrikethroughStyle>, std::nullopt)     \
  X(white_space, WhiteSpace, WhiteSpace::Normal)                        \
  X(text_overflow, std::optional<TextOverflow>, std::nullopt)           \
  X(text_align, TextAlign, TextAlign::Left)                             \
  X(line_clamp, std::optional<size_t>, std::nullopt)

struct TextStyleRefinement {
#define DUVE_X(name, type, default_value) RefinementOf<type> name;
  DUVE_TEXT_STYLE_FIELDS(DUVE_X)
#undef DUVE_X

  // Layers `other` over this refinement: its set fields replace these.
  TextStyleRefinement& refine(const TextStyleRefinement& other);
  bool is_some() const;

  bool operator==(const TextStyleRefinement&) const = default;
};

struct TextStyle {
#define DUVE_X(name, type, default_value) type name = default_value;
  DUVE_TEXT_STYLE_FIELDS(DUVE_X)
#undef DUVE_X

  TextStyle& refine(const TextStyleRefinement& refinement);

  // The line height in pixels: a fraction is taken of the font size.
  Pixels line_height_in_pixels(Pixels rem_size) const { return line_height.to_pixels(font_size, rem_size); }

  bool operator==(const TextStyle&) const = default;
};

}  // namespace duve

template <>
struct fmt::formatter<duve::FontWeight> : fmt::formatter<std::string_view> {
  auto format(const duve::FontWeight& w, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "FontWeight({})", w.value);
  }
};

template <>
struct fmt::formatter<duve::FontFeatures> : fmt::formatter<std::string_view> {
  auto format(const duve::FontFeatures& f, fmt::format_context& ctx) const {
    auto out = fmt::format_to(ctx.out(), "[");
    bool first = true;
    for (const auto& [tag, value] : f.entries()) {
      out = fmt::format_to(out, "{}(\"{}\", {})", first ? "" : ", ", tag, value);
      first = false;
    }
    return fmt::format_to(out, "]");
  }
};

template <>
struct fmt::formatter<duve::FontFallbacks> : fmt::formatter<std::string_view> {
  auto format(const duve::FontFallbacks& f, fmt::format_context& ctx) const {
    auto out = fmt::format_to(ctx.out(), "[");
    bool first = true;
    for (const auto& family : f.families()) {
      out = fmt::format_to(out, "{}\"{}\"", first ? "" : ", ", family);
      first = false;
    }
    return fmt::format_to(out, "]");
  }
};

template <>
struct fmt::formatter<duve::UnderlineStyle> : fmt::formatter<std::string_view> {
  auto format(const duve::UnderlineStyle& u, fmt::format_context& ctx) const {
    std::string out;
    duve::DebugStruct d(out, "UnderlineStyle");
    d.field("thickness", u.thickness);
    d.field_if("color", true, u.color ? fmt::format("Some({})", *u.color) : "None");
    d.field("wavy", u.wavy);
    d.finish();
    return fmt::format_to(ctx.out(), "{}", out);
  }
};

template <>
struct fmt::formatter<duve::StrikethroughStyle> : fmt::formatter<std::string_view> {
  auto format(const duve::StrikethroughStyle& s, fmt::format_context& ctx) const {
    std::string out;
    duve::DebugStruct d(out, "StrikethroughStyle");
    d.field("thickness", s.thickness);
    d.field_if("color", true, s.color ? fmt::format("Some({})", *s.color) : "None");
    d.finish();
    return fmt::format_to(ctx.out(), "{}", out);
  }
};

template <>
struct fmt::formatter<duve::TextOverflow> : fmt::formatter<std::string_view> {
  auto format(const duve::TextOverflow& t, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}(\"{}\")",
                          t.kind == duve::TextOverflow::Kind::Truncate ? "Truncate" : "TruncateStart", t.marker);
  }
};

template <>
struct fmt::formatter<duve::TextStyleRefinement> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(const duve::TextStyleRefinement& r, fmt::format_context& ctx) const;
};
