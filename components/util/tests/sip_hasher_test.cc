#include "util/sip_hasher.h"

#include <gtest/gtest.h>

#include <string>

namespace util {
namespace {

constexpr uint64_t kK0 = 0x0706050403020100ULL, kK1 = 0x0f0e0d0c0b0a0908ULL;

template <class H>
uint64_t hash_prefix(size_t n) {
  std::string message;
  for (size_t i = 0; i < n; ++i) message.push_back(static_cast<char>(i));
  H h(kK0, kK1);
  h.write(message);
  return h.finish();
}

// The reference vectors of the SipHash paper: key 00..0f, messages 00..n-1.
TEST(SipHasher, MatchesTheReferenceVectors) {
  EXPECT_EQ(hash_prefix<SipHasher24>(0), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(hash_prefix<SipHasher24>(1), 0x74f839c593dc67fdULL);
  EXPECT_EQ(hash_prefix<SipHasher24>(7), 0xab0200f58b01d137ULL);
  EXPECT_EQ(hash_prefix<SipHasher24>(8), 0x93f5f5799a932462ULL);
  EXPECT_EQ(hash_prefix<SipHasher24>(15), 0xa129ca6149be45e5ULL);
  EXPECT_EQ(hash_prefix<SipHasher13>(15), 0xd320d86d2a519956ULL);
  EXPECT_EQ(SipHasher13().finish(), 0xd1fba762150c532cULL);
}

TEST(SipHasher, SplitWritesHashLikeOneWrite) {
  SipHasher13 a, b;
  a.write("hello world, longer than eight");
  b.write("hello wo");
  b.write("rld, longer than eight");
  EXPECT_EQ(a.finish(), b.finish());
}

TEST(SipHasher, PathsHashByComponents) {
  auto hash = [](const char* p) {
    SipHasher13 h;
    h.write_path(p);
    return h.finish();
  };
  EXPECT_EQ(hash("a/b"), hash("a//b"));
  EXPECT_EQ(hash("a/b"), hash("a/./b"));
  EXPECT_EQ(hash("a/b"), hash("a/b/"));
  EXPECT_NE(hash("a/b"), hash("ab"));
  EXPECT_NE(hash("a/b"), hash("/a/b"));
}

}  // namespace
}  // namespace util
