#include "util/arc_cow.h"

#include <gtest/gtest.h>

#include <thread>
#include <unordered_map>
#include <vector>

namespace util {
namespace {

TEST(ArcCow, BorrowedAndOwnedCompareAndHashAlike) {
  ArcCow borrowed = "workspace-root";
  ArcCow owned(std::string("workspace-root"));
  EXPECT_TRUE(borrowed.is_borrowed());
  EXPECT_FALSE(owned.is_borrowed());
  EXPECT_EQ(borrowed, owned);
  EXPECT_EQ(std::hash<ArcCow>{}(borrowed), std::hash<ArcCow>{}(owned));
  EXPECT_EQ(std::hash<ArcCow>{}(owned), std::hash<std::string_view>{}("workspace-root"));

  std::unordered_map<ArcCow, int, ArcCowHash, std::equal_to<>> map;
  map.emplace(borrowed, 1);
  EXPECT_EQ(map.count(owned), 1u);
  EXPECT_EQ(map.find(std::string_view("workspace-root"))->second, 1);
  EXPECT_EQ(map.bucket(owned), map.bucket(borrowed));
}

TEST(ArcCow, CopiesShareTheTextAndOrderByBytes) {
  ArcCow a(std::string("shared"));
  ArcCow b = a;
  EXPECT_EQ(a.data(), b.data());
  ArcCow c = std::move(b);
  EXPECT_EQ(c, "shared");
  EXPECT_TRUE(b.empty());
  EXPECT_LT(ArcCow("abc"), ArcCow("abd"));
  EXPECT_EQ(fmt::format("[{}]", c), "[shared]");
}

TEST(ArcCow, CountsAreSafeAcrossThreads) {
  ArcCow text(std::string(1000, 'x'));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([text] {
      for (int i = 0; i < 10000; ++i) {
        ArcCow copy = text;
        ASSERT_EQ(copy.size(), 1000u);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(text.size(), 1000u);
}

}  // namespace
}  // namespace util
