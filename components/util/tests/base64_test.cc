#include "util/base64.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(Base64, StrictDecoding) {
  EXPECT_EQ(base64_decode("aGk="), "hi");
  EXPECT_EQ(base64_decode("aGk"), std::nullopt);     // padding required
  EXPECT_EQ(base64_decode("aGl="), std::nullopt);    // leftover bits set
  EXPECT_EQ(base64_decode("aG\nk="), std::nullopt);  // no line breaks
  EXPECT_EQ(base64_decode("aGk=aGk="), std::nullopt);
  EXPECT_EQ(base64_decode(""), "");
}

TEST(Base64, OptionalPadding) {
  EXPECT_EQ(base64_decode("aGk", Base64Padding::Optional), "hi");
  EXPECT_EQ(base64_decode("aGk=", Base64Padding::Optional), "hi");
  EXPECT_EQ(base64_decode("aA", Base64Padding::Optional), "h");
  EXPECT_EQ(base64_decode("a", Base64Padding::Optional), std::nullopt);
  EXPECT_EQ(base64_decode("a!k", Base64Padding::Optional), std::nullopt);
}

TEST(Base64, RoundTrip) {
  for (std::string s : {std::string(""), std::string("a"), std::string("abc"), std::string("abcd"), std::string("\x00\xff\x10", 3)}) {
    EXPECT_EQ(base64_decode(base64_encode(s)), s);
    EXPECT_EQ(base64_decode(base64_encode(s), Base64Padding::Optional), s);
  }
  EXPECT_EQ(base64_encode("hi"), "aGk=");
}

}  // namespace
}  // namespace util
