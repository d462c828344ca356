#pragma once
// One character cell of the terminal grid and its colours.
//
// A `Cell` is 16 bytes and trivially copyable so that whole rows can be filled
// and moved cheaply while output is parsed. What only few cells carry
// (combining characters, an underline colour, an OSC 8 hyperlink) lives in a
// side table of the row (`CellExtra`) that the cell points into.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qz_terminal_core::term {

// The colour slots a program can name without giving RGB. 0 to 15 are the
// ANSI colours; the rest follow the numbering of the colour table (269 slots).
enum NamedColor : uint16_t {
  kBlack = 0,
  kRed,
  kGreen,
  kYellow,
  kBlue,
  kMagenta,
  kCyan,
  kWhite,
  kBrightBlack,
  kBrightRed,
  kBrightGreen,
  kBrightYellow,
  kBrightBlue,
  kBrightMagenta,
  kBrightCyan,
  kBrightWhite,
  kForeground = 256,
  kBackground = 257,
  kCursorColor = 258,
  kDimBlack = 259,
  kDimWhite = 266,
  kBrightForeground = 267,
  kDimForeground = 268,
};

inline constexpr size_t kColorSlots = 269;

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// A cell colour: a named slot, an index of the 256-colour table or RGB.
class Color {
 public:
  enum class Kind : uint8_t { Named, Indexed, Rgb };

  constexpr Color() : raw_(kForeground) {}
  static constexpr Color named(uint16_t slot) { return Color(slot); }
  static constexpr Color indexed(uint8_t index) { return Color((1u << 24) | index); }
  static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) {
    return Color((2u << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b);
  }
  static constexpr Color rgb(Rgb c) { return rgb(c.r, c.g, c.b); }

  constexpr Kind kind() const { return static_cast<Kind>(raw_ >> 24); }
  constexpr uint16_t named_slot() const { return static_cast<uint16_t>(raw_ & 0xFFFF); }
  constexpr uint8_t index() const { return static_cast<uint8_t>(raw_ & 0xFF); }
  constexpr Rgb as_rgb() const {
    return {static_cast<uint8_t>(raw_ >> 16), static_cast<uint8_t>(raw_ >> 8), static_cast<uint8_t>(raw_)};
  }
  constexpr uint32_t raw() const { return raw_; }
  constexpr bool operator==(const Color&) const = default;

 private:
  explicit constexpr Color(uint32_t raw) : raw_(raw) {}
  uint32_t raw_;
};

// Attribute flags of a cell (16 bits).
namespace flags {
inline constexpr uint16_t kBold = 1 << 0;
inline constexpr uint16_t kDim = 1 << 1;
inline constexpr uint16_t kItalic = 1 << 2;
inline constexpr uint16_t kUnderline = 1 << 3;
inline constexpr uint16_t kDoubleUnderline = 1 << 4;
inline constexpr uint16_t kUndercurl = 1 << 5;
inline constexpr uint16_t kDottedUnderline = 1 << 6;
inline constexpr uint16_t kDashedUnderline = 1 << 7;
inline constexpr uint16_t kInverse = 1 << 8;
inline constexpr uint16_t kHidden = 1 << 9;
inline constexpr uint16_t kStrikeout = 1 << 10;
// The left half of a double-width character.
inline constexpr uint16_t kWideChar = 1 << 11;
// The right half of a double-width character (holds no text of its own).
inline constexpr uint16_t kWideCharSpacer = 1 << 12;
// Last cell of a row left empty because a wide character did not fit.
inline constexpr uint16_t kLeadingWideCharSpacer = 1 << 13;
// On the last cell of a row: the line continues on the next row (soft wrap).
inline constexpr uint16_t kWrapline = 1 << 14;
inline constexpr uint16_t kBlink = 1 << 15;

inline constexpr uint16_t kAllUnderlines =
    kUnderline | kDoubleUnderline | kUndercurl | kDottedUnderline | kDashedUnderline;
// What the text attributes (SGR) control, as opposed to layout flags.
inline constexpr uint16_t kSgrMask = kBold | kDim | kItalic | kAllUnderlines | kInverse | kHidden | kStrikeout | kBlink;
}  // namespace flags

// An OSC 8 hyperlink. Two cells belong to the same link when id and URI match.
struct Hyperlink {
  std::string id;
  std::string uri;
  bool operator==(const Hyperlink&) const = default;
};

struct CellExtra {
  std::u32string zerowidth;
  std::optional<Color> underline_color;
  std::shared_ptr<const Hyperlink> hyperlink;

  bool same_link(const CellExtra& other) const {
    if (hyperlink == other.hyperlink) return true;
    return hyperlink && other.hyperlink && *hyperlink == *other.hyperlink;
  }
  bool operator==(const CellExtra& other) const {
    return zerowidth == other.zerowidth && underline_color == other.underline_color && same_link(other);
  }
  bool empty() const { return zerowidth.empty() && !underline_color && !hyperlink; }
};

struct Cell {
  char32_t c = U' ';
  Color fg = Color::named(kForeground);
  Color bg = Color::named(kBackground);
  uint16_t flags = 0;
  // 1 + index into the row's extras; 0 for none.
  uint16_t extra = 0;

  bool has_flag(uint16_t f) const { return (flags & f) != 0; }
  // Same look and text, ignoring which side-table slot the extra sits in.
  bool same_visible(const Cell& o) const { return c == o.c && fg == o.fg && bg == o.bg && flags == o.flags; }
};

static_assert(sizeof(Cell) == 16);

}  // namespace qz_terminal_core::term
