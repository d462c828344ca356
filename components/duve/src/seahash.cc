#include "seahash.h"

namespace duve {
namespace {

uint64_t diffuse(uint64_t x) {
  x *= 0x6eed0e9da4d94a4fULL;
  x ^= (x >> 32) >> (x >> 60);
  x *= 0x6eed0e9da4d94a4fULL;
  return x;
}

}  // namespace

void SeaHasher::push(uint64_t word) {
  uint64_t next = diffuse(a_ ^ word);
  a_ = b_;
  b_ = c_;
  c_ = d_;
  d_ = next;
}

void SeaHasher::write(std::string_view bytes) {
  written_ += bytes.size();
  for (unsigned char byte : bytes) {
    tail_ |= uint64_t{byte} << (8 * tail_length_);
    if (++tail_length_ == 8) {
      push(tail_);
      tail_ = 0;
      tail_length_ = 0;
    }
  }
}

uint64_t SeaHasher::finish() const {
  SeaHasher copy = *this;
  if (copy.tail_length_ > 0) copy.push(copy.tail_);
  return diffuse(copy.a_ ^ copy.b_ ^ copy.c_ ^ copy.d_ ^ copy.written_);
}

uint64_t seahash(std::string_view bytes) {
  SeaHasher hasher;
  hasher.write(bytes);
  return hasher.finish();
}

}  // namespace duve
