#include "platform/linux/window_tabs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace duve::linux_platform {
namespace {

TEST(WindowTabs, NoWindowIsInATabGroup) {
  WindowTabs tabs;
  EXPECT_EQ(tabs.tabbed_windows(), std::nullopt);
  EXPECT_FALSE(tabs.tab_bar_visible());
  EXPECT_FALSE(tabs.run(TabCommand::SelectNextTab));
}

TEST(WindowTabs, EachCommandRunsItsOwnCallbackAndAReplacementDuringTheCallIsDropped) {
  WindowTabs tabs;
  std::vector<std::string> ran;
  tabs.set(TabCommand::SelectNextTab, [&] {
    ran.push_back("next");
    tabs.set(TabCommand::SelectNextTab, [&] { ran.push_back("replacement"); });
  });
  tabs.set(TabCommand::MergeAllWindows, [&] { ran.push_back("merge"); });
  EXPECT_TRUE(tabs.run(TabCommand::SelectNextTab));
  EXPECT_TRUE(tabs.run(TabCommand::SelectNextTab));
  EXPECT_TRUE(tabs.run(TabCommand::MergeAllWindows));
  EXPECT_FALSE(tabs.run(TabCommand::ToggleTabBar));
  EXPECT_EQ(ran, (std::vector<std::string>{"next", "next", "merge"}));
  // Set outside a call, a new callback replaces the old one.
  tabs.set(TabCommand::MergeAllWindows, [&] { ran.push_back("merge 2"); });
  tabs.run(TabCommand::MergeAllWindows);
  EXPECT_EQ(ran.back(), "merge 2");
}

}  // namespace
}  // namespace duve::linux_platform
