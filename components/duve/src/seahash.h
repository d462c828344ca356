#pragma once
// SeaHash: a fast 64-bit non-cryptographic hash, with its published default
// seeds. Its values are part of the clipboard's exchange format (the text
// hash other instances of the program compare), so they must never change.

#include <cstdint>
#include <string_view>

namespace duve {

class SeaHasher {
 public:
  void write(std::string_view bytes);
  uint64_t finish() const;

 private:
  void push(uint64_t word);

  uint64_t a_ = 0x16f11fe89b0d677cULL;
  uint64_t b_ = 0xb480a793d8e6c86cULL;
  uint64_t c_ = 0x6fe2e5aaf078ebc9ULL;
  uint64_t d_ = 0x14f994a4c5259381ULL;
  // Bytes not yet making up a whole word, little-endian.
  uint64_t tail_ = 0;
  unsigned tail_length_ = 0;
  uint64_t written_ = 0;
};

uint64_t seahash(std::string_view bytes);

}  // namespace duve
