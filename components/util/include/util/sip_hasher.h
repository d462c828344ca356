#pragma once
// SipHash with 64-bit output: SipHash-1-3 (`SipHasher13`) for fingerprints
// that only need to tell changes apart within one process (status lists,
// prompts, terminal lines), SipHash-2-4 (`SipHasher24`) where the reference
// form is wanted. Keys default to zero; nothing here defends against an
// adversary choosing the input.
//
//   util::SipHasher13 h;
//   h.write_u64(items.size());
//   for (auto& item : items) h.write_str(item.name);
//   uint64_t fingerprint = h.finish();

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace util {

template <int CompressionRounds, int FinalRounds>
class SipHasher {
 public:
  explicit SipHasher(uint64_t k0 = 0, uint64_t k1 = 0)
      : v0_(k0 ^ 0x736f6d6570736575ULL),
        v1_(k1 ^ 0x646f72616e646f6dULL),
        v2_(k0 ^ 0x6c7967656e657261ULL),
        v3_(k1 ^ 0x7465646279746573ULL) {}

  void write(const void* data, size_t size) {
    auto bytes = static_cast<const unsigned char*>(data);
    length_ += size;
    for (size_t i = 0; i < size; ++i) {
      tail_ |= static_cast<uint64_t>(bytes[i]) << (8 * ntail_);
      if (++ntail_ == 8) {
        compress(tail_);
        tail_ = 0;
        ntail_ = 0;
      }
    }
  }
  void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
  void write_u8(uint8_t value) { write(&value, 1); }
  void write_u64(uint64_t value) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    write(bytes, 8);
  }
  // Length-prefixed, so that "ab","c" and "a","bc" hash differently.
  void write_str(std::string_view text) {
    write_u64(text.size());
    write(text.data(), text.size());
  }
  // Component by component: "a//b", "a/./b" and "a/b" hash alike.
  void write_path(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (!text.empty() && text.front() == '/') write_str("/");
    size_t pos = 0;
    while (pos <= text.size()) {
      size_t end = text.find('/', pos);
      if (end == std::string::npos) end = text.size();
      std::string_view part(text.data() + pos, end - pos);
      if (!part.empty() && part != ".") write_str(part);
      pos = end + 1;
    }
  }

  uint64_t finish() const {
    uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    uint64_t b = ((length_ & 0xff) << 56) | tail_;
    v3 ^= b;
    for (int i = 0; i < CompressionRounds; ++i) round(v0, v1, v2, v3);
    v0 ^= b;
    v2 ^= 0xff;
    for (int i = 0; i < FinalRounds; ++i) round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
  }

 private:
  static void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void compress(uint64_t m) {
    v3_ ^= m;
    for (int i = 0; i < CompressionRounds; ++i) round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
  }

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;  // pending bytes, little-endian
  size_t ntail_ = 0;
  uint64_t length_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

}  // namespace util
