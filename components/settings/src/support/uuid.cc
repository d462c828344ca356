#include "support/uuid.h"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <random>

namespace qz_settings {
namespace {

bool fill_from_os(std::array<uint8_t, 16>& bytes) {
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Only when the system refuses random bytes: ids must still differ.
void fill_from_fallback(std::array<uint8_t, 16>& bytes) {
  static thread_local std::mt19937_64 engine(
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(::getpid()) << 32) ^ reinterpret_cast<uintptr_t>(&bytes));
  for (size_t i = 0; i < bytes.size(); i += 8) {
    uint64_t v = engine();
    for (size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<uint8_t>(v >> (8 * j));
  }
}

}  // namespace

std::string new_uuid_v4() {
  std::array<uint8_t, 16> bytes{};
  if (!fill_from_os(bytes)) fill_from_fallback(bytes);
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0f];
  }
  return out;
}

}  // namespace qz_settings
