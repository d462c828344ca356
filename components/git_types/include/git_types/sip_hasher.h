#pragma once
// SipHash-1-3 with 64-bit output, the hash behind every change-detection
// fingerprint of the git layer (status lists, diff entries, detail snapshots).
//
// Fingerprints are only compared within one process, so the keys are zero and
// nothing here is meant for storage or for hashing untrusted input against an
// adversary.
//
//   qz_git_types::SipHasher13 h;
//   h.write_u64(items.size());
//   for (auto& item : items) h.write_str(item.name);
//   uint64_t fingerprint = h.finish();

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace qz_git_types {

class SipHasher13 {
 public:
  SipHasher13(uint64_t k0 = 0, uint64_t k1 = 0);

  void write(const void* data, size_t size);
  void write_u8(uint8_t value) { write(&value, 1); }
  void write_u64(uint64_t value);
  // Length-prefixed, so that "ab","c" and "a","bc" hash differently.
  void write_str(std::string_view text);
  // Component by component: "a//b", "a/./b" and "a/b" hash alike.
  void write_path(const std::filesystem::path& path);

  uint64_t finish() const;

 private:
  void compress(uint64_t m);

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;  // pending bytes, little-endian
  size_t ntail_ = 0;
  uint64_t length_ = 0;
};

}  // namespace qz_git_types
