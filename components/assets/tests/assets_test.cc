#include "assets/assets.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace qz_assets {
namespace {

std::vector<std::string> listed(std::string_view prefix) {
  auto paths = Assets().list(prefix);
  EXPECT_TRUE(paths);
  std::vector<std::string> out;
  for (const auto& p : *paths) out.emplace_back(p.view());
  return out;
}

TEST(Assets, TableIsSortedByBytesAndUnique) {
  const auto entries = Assets::entries();
  ASSERT_GT(entries.size(), 200u);
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].path, entries[i].path);
}

TEST(Assets, GetNormalisesBackslashes) {
  const auto direct = Assets::get("icons/file_icons/rust.svg");
  ASSERT_TRUE(direct);
  EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(direct->bytes.data()), direct->bytes.size())
                  .find("<svg") != std::string_view::npos);
  const auto backslashed = Assets::get("icons\\file_icons\\rust.svg");
  ASSERT_TRUE(backslashed);
  EXPECT_EQ(backslashed->bytes.data(), direct->bytes.data());
  EXPECT_FALSE(Assets::get("icons/file_icons/rust"));
  EXPECT_FALSE(Assets::get(""));
}

TEST(Assets, LoadBorrowsOrGivesNothing) {
  Assets assets;
  auto font = assets.load("fonts/JetBrainsMono/JetBrainsMono-Regular.ttf");
  ASSERT_TRUE(font && *font);
  EXPECT_EQ((*font)->data().data(), Assets::get("fonts/JetBrainsMono/JetBrainsMono-Regular.ttf")->bytes.data());
  EXPECT_GT((*font)->data().size(), 100000u);
  auto missing = assets.load("icons/nope.svg");
  ASSERT_TRUE(missing);  // not an error
  EXPECT_FALSE(*missing);
  auto png = assets.load("icons/app-icon-dark.png");
  ASSERT_TRUE(png && *png);
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), (*png)->data().begin()));
}

TEST(Assets, ListIsAPlainPrefixInTableOrder) {
  const auto fonts = listed("fonts/JetBrainsMono/");
  EXPECT_EQ(fonts.size(), 14u);
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end()));
  // A prefix without the folder's slash takes neighbours too.
  const auto icons = listed("icons/file_icons/");
  EXPECT_EQ(icons.size(), 93u);
  const auto chevrons = listed("icons/chevron-");
  EXPECT_EQ(chevrons, (std::vector<std::string>{"icons/chevron-down.svg", "icons/chevron-left.svg",
                                                "icons/chevron-right.svg", "icons/chevron-up.svg"}));
  EXPECT_EQ(listed("").size(), Assets::entries().size());
  EXPECT_TRUE(listed("zzz/").empty());
  EXPECT_EQ(listed("fonts/OFL").size(), 1u);
}

TEST(Assets, InterfaceIconsAndLicencesArePresent) {
  for (std::string_view path : {"icons/claude-ai.svg", "icons/git-logo.svg", "icons/terminal.svg", "icons/wand.svg",
                                "icons/quorvex-disk-light.svg", "fonts/OFL.txt", "licenses/lucide.txt"}) {
    EXPECT_TRUE(Assets::get(path)) << path;
  }
  EXPECT_EQ(listed("icons/").size(), 118u + 93u);
  EXPECT_EQ(font_family_aliases().front().first, "Lilex");
}

}  // namespace
}  // namespace qz_assets
