#include "agent/runtime_files.h"

#include <sys/random.h>

#include <array>

#include <fmt/format.h>

#include "util/fatal.h"

namespace qz_agent {

std::string generate_hook_token() {
  std::array<unsigned char, 32> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      util::fatal("failed to read the system's random source");
    }
    filled += static_cast<size_t>(n);
  }
  std::string token;
  token.reserve(64);
  for (unsigned char b : bytes) token += fmt::format("{:02x}", b);
  return token;
}

bool hook_token_matches(std::string_view expected, std::string_view given) {
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

}  // namespace qz_agent
