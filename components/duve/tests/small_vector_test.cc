#include "small_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace duve {
namespace {

std::vector<int> contents(const SmallVector<int, 2>& v) { return {v.begin(), v.end()}; }

TEST(SmallVectorTest, SpillsPastItsInlineRoomAndComesBack) {
  SmallVector<int, 2> v;
  for (int i = 1; i <= 4; ++i) v.push_back(i);
  EXPECT_EQ(contents(v), (std::vector<int>{1, 2, 3, 4}));

  v.erase(v.begin() + 1);
  EXPECT_EQ(contents(v), (std::vector<int>{1, 3, 4}));
  v.erase(v.begin());
  EXPECT_EQ(contents(v), (std::vector<int>{3, 4})) << "back inline";
  v.push_back(5);
  EXPECT_EQ(contents(v), (std::vector<int>{3, 4, 5}));
  v.erase(v.end() - 1);
  v.erase(v.begin());
  EXPECT_EQ(contents(v), (std::vector<int>{4}));
}

}  // namespace
}  // namespace duve
