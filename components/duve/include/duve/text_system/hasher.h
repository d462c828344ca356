#pragma once
// The text system's fast, non-cryptographic hasher. Keys are hashed field by
// field into one 64-bit state, so two keys that compare equal through
// different representations (an owned and a borrowed cache key) hash alike as
// long as they feed the same words in the same order.
//
//   FastHasher h;
//   h.write_str(family);
//   h.write_u32(std::bit_cast<uint32_t>(weight));
//   size_t bucket = h.finish();

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace duve {

class FastHasher {
 public:
  void write_u64(uint64_t word) { state_ = (std::rotl(state_, 5) ^ word) * kSeed; }
  void write_u32(uint32_t word) { write_u64(word); }
  void write_u8(uint8_t byte) { write_u64(byte); }
  void write_bool(bool flag) { write_u64(flag ? 1 : 0); }
  void write_usize(size_t value) { write_u64(static_cast<uint64_t>(value)); }
  void write_f32(float value) { write_u64(std::bit_cast<uint32_t>(value)); }

  // The bytes eight at a time, then the tail, then the length (so "a" + "b"
  // and "ab" + "" differ when strings are written one after another).
  void write_str(std::string_view text) {
    const char* p = text.data();
    size_t n = text.size();
    while (n >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      write_u64(word);
      p += 8;
      n -= 8;
    }
    if (n > 0) {
      uint64_t word = 0;
      std::memcpy(&word, p, n);
      write_u64(word);
    }
    write_u64(text.size());
  }

  size_t finish() const { return static_cast<size_t>(state_); }

 private:
  static constexpr uint64_t kSeed = 0x51'7c'c1'b7'27'22'0a'95ULL;
  uint64_t state_ = 0;
};

}  // namespace duve
