#include "agent_queue/siphash.h"

#include <string>

#include <gtest/gtest.h>

namespace agent_queue {
namespace {

// The reference vectors of the SipHash paper: key 00..0f, messages 00..n-1.
TEST(AgentQueueSipHash, MatchesSipHash24ReferenceVectors) {
  std::array<std::uint8_t, 16> key{};
  for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(i);
  auto message = [](int n) {
    std::string m;
    for (int i = 0; i < n; ++i) m += static_cast<char>(i);
    return m;
  };
  EXPECT_EQ(siphash(2, 4, key, message(0)), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(siphash(2, 4, key, message(1)), 0x74f839c593dc67fdULL);
  EXPECT_EQ(siphash(2, 4, key, message(7)), 0xab0200f58b01d137ULL);
  EXPECT_EQ(siphash(2, 4, key, message(8)), 0x93f5f5799a932462ULL);
  EXPECT_EQ(siphash(2, 4, key, message(15)), 0xa129ca6149be45e5ULL);
  EXPECT_EQ(siphash(2, 4, key, message(63)), 0x958a324ceb064572ULL);
}

TEST(AgentQueueSipHash, RoundCountsChangeTheHash) {
  std::array<std::uint8_t, 16> zero{};
  EXPECT_NE(siphash13(zero, "prompt"), siphash(2, 4, zero, "prompt"));
  EXPECT_EQ(siphash13(zero, "prompt"), siphash13(zero, "prompt"));
}

}  // namespace
}  // namespace agent_queue
