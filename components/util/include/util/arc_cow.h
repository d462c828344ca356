#pragma once
// `ArcCow`: an immutable string that is cheap to copy.
//
// It either points at text that lives for the whole run (string literals:
// the "borrowed" form, no allocation, copies copy the pointer) or shares one
// reference-counted heap copy (the "owned" form, copies bump a count). Labels,
// element identifiers, group names and font families use it so they can be
// cloned freely. Values compare and hash exactly as their text does, so maps
// keyed by `ArcCow` can be probed with a `std::string_view`:
//
//   std::unordered_map<ArcCow, int, ArcCowHash, std::equal_to<>> m;
//   m.emplace("workspace-root", 1);      // literal: borrowed, no copy
//   m.find(std::string_view("workspace-root"));
//
// Counts are atomic, so values may be copied and dropped on any thread.

#include <atomic>
#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace util {

class ArcCow {
 public:
  constexpr ArcCow() noexcept : data_(""), size_(0) {}

  // A string literal (or any constant array of static storage) is borrowed.
  template <size_t N>
  consteval ArcCow(const char (&literal)[N]) noexcept : data_(literal), size_(N - 1) {}

  // Text the caller guarantees lives for the whole run.
  static ArcCow from_static(std::string_view text) noexcept { return ArcCow(text.data(), text.size(), nullptr); }

  // Owned copies.
  ArcCow(std::string&& text) : ArcCow(std::string_view(text)) {}
  ArcCow(const std::string& text) : ArcCow(std::string_view(text)) {}
  explicit ArcCow(std::string_view text);

  ArcCow(const ArcCow& other) noexcept : data_(other.data_), size_(other.size_), rep_(other.rep_) { retain(); }
  ArcCow(ArcCow&& other) noexcept
      : data_(std::exchange(other.data_, "")), size_(std::exchange(other.size_, 0)), rep_(std::exchange(other.rep_, nullptr)) {}
  ArcCow& operator=(ArcCow other) noexcept {
    swap(other);
    return *this;
  }
  constexpr ~ArcCow() {
    if !consteval {
      release();
    }
  }

  void swap(ArcCow& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(rep_, other.rep_);
  }

  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  const char* data() const noexcept { return data_; }
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  bool is_borrowed() const noexcept { return rep_ == nullptr; }

  friend bool operator==(const ArcCow& a, const ArcCow& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const ArcCow& a, std::string_view b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const ArcCow& a, const ArcCow& b) noexcept { return a.view() <=> b.view(); }
  friend std::strong_ordering operator<=>(const ArcCow& a, std::string_view b) noexcept { return a.view() <=> b; }
  friend bool operator==(const ArcCow& a, const char* b) noexcept { return a.view() == std::string_view(b); }

 private:
  struct Rep;
  ArcCow(const char* data, size_t size, Rep* rep) noexcept : data_(data), size_(size), rep_(rep) {}
  void retain() noexcept;
  void release() noexcept;

  const char* data_;
  size_t size_;
  Rep* rep_ = nullptr;
};

// Hashes as the plain text hashes, so lookups by `std::string_view` work.
struct ArcCowHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

}  // namespace util

template <>
struct std::hash<util::ArcCow> {
  size_t operator()(const util::ArcCow& s) const noexcept { return std::hash<std::string_view>{}(s.view()); }
};

template <>
struct fmt::formatter<util::ArcCow> : fmt::formatter<std::string_view> {
  auto format(const util::ArcCow& s, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(s.view(), ctx);
  }
};
