#include "qz_terminal_core/recent_lines.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace qz_terminal_core {
namespace {

std::vector<uint64_t> seqs(const RecentTerminalLines& r) {
  std::vector<uint64_t> out;
  for (const auto& l : r.lines()) out.push_back(l.seq);
  return out;
}

TEST(RecentLines, ScrollingKeepsSequenceNumbers) {
  RecentTerminalLines r;
  r.replace_lines(1, 3, {"a", "b", "c"});
  EXPECT_EQ(seqs(r), (std::vector<uint64_t>{1, 2, 3}));
  r.replace_lines(2, 4, {"b", "c", "d"});
  EXPECT_EQ(seqs(r), (std::vector<uint64_t>{2, 3, 4}));
  EXPECT_EQ(r.lines().back().text, "d");
}

TEST(RecentLines, IdenticalReplacementKeepsEverything) {
  RecentTerminalLines r;
  r.replace_lines(1, 3, {"x", "y"});
  uint64_t fp = r.fingerprint();
  r.replace_lines(2, 3, {"x", "y"});
  EXPECT_EQ(seqs(r), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(r.fingerprint(), fp);
  EXPECT_EQ(r.stamp(), 2u);
  r.replace_lines(3, 4, {"x", "y"});
  EXPECT_NE(r.fingerprint(), fp);  // the grid's line count is hashed too
}

TEST(RecentLines, CapacityAndSnapshots) {
  RecentTerminalLines r;
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back(fmt::format("l{}", i));
  r.replace_lines(1, 300, many);
  ASSERT_EQ(r.lines().size(), 256u);
  EXPECT_EQ(r.lines().front().text, "l44");
  auto snap = r.snapshot(1000);
  EXPECT_EQ(snap.lines->size(), 256u);
  EXPECT_EQ(r.snapshot(0).lines->size(), 0u);
  auto last = r.snapshot(2);
  EXPECT_EQ((*last.lines)[1].text, "l299");
  EXPECT_EQ(last.stamp, 1u);
  EXPECT_EQ(RecentTerminalLines().snapshot(5).stamp, 0u);
}

}  // namespace
}  // namespace qz_terminal_core
