#pragma once
// Small geometry records the layout engine speaks in. Every length is a float
// in the caller's unit (the framework hands the engine device pixels).

#include <optional>

namespace layout_engine {

template <typename T>
struct Size {
  T width{};
  T height{};
  bool operator==(const Size&) const = default;
};

template <typename T>
struct Point {
  T x{};
  T y{};
  bool operator==(const Point&) const = default;
};

// Four sides of a box (margins, padding, borders, insets).
template <typename T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};
  bool operator==(const Edges&) const = default;

  // Sum of the two sides along one axis.
  T horizontal() const { return left + right; }
  T vertical() const { return top + bottom; }
};

// Start and end of a range along one axis (grid placement).
template <typename T>
struct Line {
  T start{};
  T end{};
  bool operator==(const Line&) const = default;
};

// The space a parent offers along one axis.
struct AvailableSpace {
  enum class Kind : unsigned char { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0;

  static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
  static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0}; }
  static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0}; }

  bool is_definite() const { return kind == Kind::Definite; }
  std::optional<float> as_definite() const {
    return kind == Kind::Definite ? std::optional<float>(value) : std::nullopt;
  }
  bool operator==(const AvailableSpace&) const = default;
};

}  // namespace layout_engine
