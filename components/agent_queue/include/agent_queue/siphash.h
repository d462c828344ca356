#pragma once
// SipHash with a chosen number of compression and finalisation rounds
// (SipHash-2-4 is the common form, SipHash-1-3 the faster one used for
// prompt fingerprints).

#include <array>
#include <cstdint>
#include <string_view>

namespace agent_queue {

std::uint64_t siphash(int c_rounds, int d_rounds, const std::array<std::uint8_t, 16>& key, std::string_view bytes);

inline std::uint64_t siphash13(const std::array<std::uint8_t, 16>& key, std::string_view bytes) {
  return siphash(1, 3, key, bytes);
}

}  // namespace agent_queue
