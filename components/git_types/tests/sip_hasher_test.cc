#include "git_types/sip_hasher.h"

#include <gtest/gtest.h>

namespace qz_git_types {
namespace {

TEST(GitSipHasher13, MatchesReferenceValues) {
  SipHasher13 keyed(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
  unsigned char message[15];
  for (int i = 0; i < 15; ++i) message[i] = static_cast<unsigned char>(i);
  keyed.write(message, sizeof message);
  EXPECT_EQ(keyed.finish(), 0xd320d86d2a519956ULL);
  EXPECT_EQ(SipHasher13().finish(), 0xd1fba762150c532cULL);
}

TEST(GitSipHasher13, SplitWritesHashLikeOneWrite) {
  SipHasher13 a, b;
  a.write("hello world, longer than eight", 30);
  b.write("hello wo", 8);
  b.write("rld, longer than eight", 22);
  EXPECT_EQ(a.finish(), b.finish());
}

TEST(GitSipHasher13, PathsHashByComponents) {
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
}  // namespace qz_git_types
