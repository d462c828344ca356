// The system services of the headless platform, reached through the
// `Platform` interface the application uses.

#include <gtest/gtest.h>

#include "duve/keymap.h"
#include "duve/test_platform.h"
#include "scheduler/task.h"

namespace duve {
namespace {

TEST(TestPlatformServicesTest, ClipboardKeepsTheLastItem) {
  TestPlatform test;
  Platform& platform = test;
  EXPECT_FALSE(platform.read_from_clipboard());
  EXPECT_FALSE(platform.clipboard_has_text());
  platform.write_to_clipboard(ClipboardItem::new_string("copied"));
  EXPECT_TRUE(platform.clipboard_has_text());
  EXPECT_FALSE(platform.clipboard_has_image());
  auto item = platform.read_from_clipboard();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), "copied");
}

TEST(TestPlatformServicesTest, CredentialsGoThroughTheKeychainOnTheBackground) {
  TestPlatform test;
  Platform& platform = test;
  std::vector<uint8_t> password{'p', 'w'};
  auto foreground = platform.foreground_executor();
  auto written = foreground.block(
      write_credentials(platform.background_executor(), platform.keychain(), "https://a.dev", "ann", password));
  ASSERT_TRUE(written);
  auto found = foreground.block(read_credentials(platform.background_executor(), platform.keychain(), "https://a.dev"));
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->username, "ann");
  EXPECT_EQ((*found)->password, password);
}

TEST(TestPlatformServicesTest, MenusAreKeptInTheMenuModel) {
  TestPlatform test;
  Platform& platform = test;
  EXPECT_EQ(platform.get_menus(), std::nullopt);
  Keymap keymap;
  std::vector<Menu> menus;
  menus.push_back(Menu{SharedString("File"), {MenuItem::separator()}});
  platform.set_menus(menus, keymap);
  ASSERT_TRUE(platform.get_menus());
  EXPECT_EQ(platform.get_menus()->size(), 1u);
  EXPECT_EQ(platform.menu_model().menu_bar().front().title, "File");
}

TEST(TestPlatformServicesTest, ServicesAreRecorded) {
  TestPlatform test;
  Platform& platform = test;
  platform.open_url("https://example.com");
  platform.set_badge("3");
  EXPECT_EQ(test.opened_urls, std::vector<std::string>{"https://example.com"});
  EXPECT_EQ(platform.badge(), "3");
  platform.set_badge(std::nullopt);
  EXPECT_EQ(platform.badge(), std::nullopt);
}

}  // namespace
}  // namespace duve
