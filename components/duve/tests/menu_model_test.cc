#include "duve/menu_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_actions.h"

namespace duve {
namespace {

using test_actions::Close;
using test_actions::Copy;
using test_actions::Open;
using test_actions::Paste;
using test_actions::Save;

Menu menu(SharedString name, std::vector<MenuItem> items) { return Menu{std::move(name), std::move(items)}; }

// Every action item of a built menu, depth first.
void collect_tags(const std::vector<PlatformMenuItem>& items, std::vector<int64_t>& out) {
  for (const PlatformMenuItem& item : items) {
    if (item.kind == PlatformMenuItem::Kind::Action) out.push_back(item.tag);
    collect_tags(item.children, out);
  }
}

std::vector<int64_t> tags_of(const PlatformMenu& menu) {
  std::vector<int64_t> tags;
  collect_tags(menu.items, tags);
  return tags;
}

class MenuModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.on_app_menu_action([this](const Action& action) { dispatched.push_back(std::string(action.name())); });
  }

  std::vector<Menu> file_menu() {
    std::vector<Menu> menus;
    menus.push_back(menu("File", {MenuItem::action("Save", Save()), MenuItem::separator(),
                                  MenuItem::action("Open", Open("/a")), MenuItem::action("Close", Close())}));
    return menus;
  }

  Keymap keymap;
  MenuModel model;
  std::vector<std::string> dispatched;
};

TEST_F(MenuModelTest, KeyEquivalentIsTheSingleKeystrokeOfTheChosenBinding) {
  keymap.add_bindings({
      KeyBinding("cmd-shift-z", Save()),
      KeyBinding("ctrl-k ctrl-c", Copy()),
      KeyBinding("ctrl-x", Paste(), "Terminal"),
      KeyBinding("ctrl-v", Paste()),
      KeyBinding("ctrl-w", Close(), "Terminal"),
      KeyBinding("ctrl-q", Close(), "ProjectPanel"),
      KeyBinding("ctrl-o", Open("/a"), "Terminal"),
      KeyBinding("ctrl-p", Open("/a"), "Editor && os == linux"),
  });
  std::vector<Menu> menus;
  menus.push_back(menu("Edit", {
                                   MenuItem::action("Save", Save()),
                                   MenuItem::action("Copy", Copy()),
                                   MenuItem::action("Paste", Paste()),
                                   MenuItem::action("Close", Close()),
                                   MenuItem::action("Open", Open("/a")),
                                   MenuItem::action("Open other", Open("/b")),
                               }));
  model.set_menus(std::move(menus), keymap);
  std::vector<PlatformMenu> bar = model.menu_bar();
  const std::vector<PlatformMenuItem>& items = bar.at(0).items;

  ASSERT_TRUE(items[0].key_equivalent.has_value());
  EXPECT_EQ(items[0].key_equivalent->key, "z");
  EXPECT_EQ(items[0].key_equivalent->modifiers, (KeyModifiers{.shift = true, .platform = true}));
  EXPECT_FALSE(items[1].key_equivalent.has_value());  // a sequence cannot be shown
  EXPECT_EQ(items[2].key_equivalent->key, "v");       // the context-free binding
  EXPECT_EQ(items[3].key_equivalent->key, "w");       // nothing applies: the first
  EXPECT_EQ(items[4].key_equivalent->key, "p");       // applies in the menu context
  EXPECT_FALSE(items[5].key_equivalent.has_value());  // other data, other action
}

TEST_F(MenuModelTest, TagsRestartWithEveryMenuBarAndItemReplacementsContinueThem) {
  EXPECT_FALSE(model.get_menus().has_value());
  model.set_menus(file_menu(), keymap);
  ASSERT_EQ(model.menu_bar().size(), 1u);
  EXPECT_EQ(tags_of(model.menu_bar()[0]), (std::vector<int64_t>{0, 1, 2}));

  model.handle_menu_item(2);
  EXPECT_EQ(dispatched, (std::vector<std::string>{"test::Close"}));

  std::vector<MenuItem> items;
  items.push_back(MenuItem::action("Paste", Paste()));
  items.push_back(MenuItem::submenu(menu("More", {MenuItem::action("Copy", Copy())})));
  model.set_app_menu_items("File", std::move(items), keymap);
  EXPECT_EQ(tags_of(model.menu_bar()[0]), (std::vector<int64_t>{3, 4}));

  dispatched.clear();
  for (int64_t tag : {0, 1, 2, 3, 4}) model.handle_menu_item(tag);
  EXPECT_EQ(dispatched, (std::vector<std::string>{"test::Paste", "test::Copy"}));

  auto menus = model.get_menus();
  ASSERT_TRUE(menus.has_value());
  ASSERT_EQ(menus->size(), 1u);
  EXPECT_EQ((*menus)[0].name, "File");
  ASSERT_EQ((*menus)[0].items.size(), 2u);
  EXPECT_EQ((*menus)[0].items[0], MenuItem::action("Paste", Paste()));

  model.set_menus(file_menu(), keymap);
  EXPECT_EQ(tags_of(model.menu_bar()[0]), (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(MenuModelTest, ReplacingItemsOfAnUnknownMenuChangesNothing) {
  model.set_menus(file_menu(), keymap);
  std::vector<MenuItem> items;
  items.push_back(MenuItem::action("Paste", Paste()));
  model.set_app_menu_items("Edit", std::move(items), keymap);
  EXPECT_EQ(tags_of(model.menu_bar()[0]), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(model.get_menus()->at(0).items.size(), 4u);
  model.handle_menu_item(0);
  EXPECT_EQ(dispatched, (std::vector<std::string>{"test::Save"}));
}

TEST_F(MenuModelTest, GetMenusIsADeepCopy) {
  model.set_menus(file_menu(), keymap);
  auto first = model.get_menus();
  first->at(0).items.clear();
  EXPECT_EQ(model.get_menus()->at(0).items.size(), 4u);
  EXPECT_EQ(model.get_menus()->at(0).items[2], MenuItem::action("Open", Open("/a")));
  EXPECT_NE(model.get_menus()->at(0).items[2], MenuItem::action("Open", Open("/b")));
}

TEST_F(MenuModelTest, DispatchSendsACloneOfTheItemsAction) {
  std::vector<std::string> paths;
  model.on_app_menu_action([&](const Action& action) {
    ASSERT_TRUE(action.is<Open>());
    paths.push_back(action.as<Open>()->path);
  });
  model.set_menus(file_menu(), keymap);
  model.handle_menu_item(1);
  model.handle_menu_item(7);   // no such item
  model.handle_menu_item(-1);  // no dock menu
  EXPECT_EQ(paths, (std::vector<std::string>{"/a"}));
}

TEST_F(MenuModelTest, ValidationAsksTheApplicationAndDisablesUnknownItems) {
  model.set_menus(file_menu(), keymap);
  EXPECT_FALSE(model.validate_menu_item(0));  // no callback yet

  std::vector<std::string> asked;
  model.on_validate_app_menu_command([&](const Action& action) {
    asked.push_back(std::string(action.name()));
    return !action.is<Close>();
  });
  EXPECT_TRUE(model.validate_menu_item(0));
  EXPECT_FALSE(model.validate_menu_item(2));
  EXPECT_FALSE(model.validate_menu_item(9));
  EXPECT_EQ(asked, (std::vector<std::string>{"test::Save", "test::Close"}));
}

TEST_F(MenuModelTest, CallbacksMayRebuildTheMenusAndReplaceThemselves) {
  model.set_menus(file_menu(), keymap);
  int first = 0, second = 0;
  model.on_app_menu_action([&](const Action&) {
    ++first;
    model.set_menus(file_menu(), keymap);  // takes the model's lock again
    model.on_app_menu_action([&](const Action&) { ++second; });
  });
  model.handle_menu_item(0);
  model.handle_menu_item(0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  int opened = 0;
  model.on_will_open_app_menu([&] { ++opened; });
  model.menu_will_open();
  model.menu_will_open();
  EXPECT_EQ(opened, 2);
}

TEST_F(MenuModelTest, WindowMenuIsMarkedByItsExactTitle) {
  std::vector<Menu> menus;
  menus.push_back(menu("Window", {}));
  menus.push_back(menu("Windows", {}));
  model.set_menus(std::move(menus), keymap);
  std::vector<PlatformMenu> bar = model.menu_bar();
  EXPECT_TRUE(bar[0].is_windows_menu);
  EXPECT_FALSE(bar[1].is_windows_menu);
}

TEST_F(MenuModelTest, BuiltItemsKeepTitlesFlagsAndSystemMenus) {
  std::vector<Menu> menus;
  menus.push_back(menu("App", {
                                  MenuItem::os_submenu("Services", OsMenuKind::Services),
                                  MenuItem::action("Undo", Save(), StandardEditAction::Undo).checked(true),
                                  MenuItem::submenu(menu("Nested", {MenuItem::separator()})),
                              }));
  model.set_menus(std::move(menus), keymap);
  std::vector<PlatformMenu> bar = model.menu_bar();
  const std::vector<PlatformMenuItem>& items = bar.at(0).items;
  EXPECT_EQ(items[0].kind, PlatformMenuItem::Kind::SystemMenu);
  EXPECT_EQ(items[0].title, "Services");
  EXPECT_TRUE(items[0].children.empty());
  EXPECT_EQ(items[1].os_action, StandardEditAction::Undo);
  EXPECT_TRUE(items[1].checked);
  EXPECT_EQ(items[2].kind, PlatformMenuItem::Kind::Submenu);
  EXPECT_EQ(items[2].title, "Nested");
  ASSERT_EQ(items[2].children.size(), 1u);
  EXPECT_EQ(items[2].children[0].kind, PlatformMenuItem::Kind::Separator);

  // An edit command is dispatched like any other item.
  model.handle_menu_item(items[1].tag);
  EXPECT_EQ(dispatched, (std::vector<std::string>{"test::Save"}));
}

TEST_F(MenuModelTest, DockMenuTagsCountDownAndTheLast64MenusStayDispatchable) {
  EXPECT_FALSE(model.handle_dock_menu().has_value());
  auto dock_items = [] {
    std::vector<MenuItem> items;
    items.push_back(MenuItem::action("Save", Save()));
    items.push_back(MenuItem::action("Close", Close()));
    return items;
  };
  model.set_dock_menu(dock_items(), keymap);
  auto first = model.handle_dock_menu();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)[0].tag, -1);
  EXPECT_EQ((*first)[1].tag, -2);

  for (int i = 2; i <= 64; ++i) model.set_dock_menu(dock_items(), keymap);
  model.handle_menu_item(-1);  // the first menu is the oldest of 64
  EXPECT_EQ(dispatched, (std::vector<std::string>{"test::Save"}));

  model.set_dock_menu(dock_items(), keymap);  // the 65th
  dispatched.clear();
  model.handle_menu_item(-1);
  model.handle_menu_item(-2);
  model.handle_menu_item(-3);  // the second menu still dispatches
  EXPECT_EQ(dispatched, (std::vector<std::string>{"test::Save"}));
  EXPECT_EQ(model.handle_dock_menu()->at(0).tag, -129);
}

TEST_F(MenuModelTest, DockMenuListenersRebuildItBeforeItIsShown) {
  int rebuilds = 0;
  model.on_will_open_dock_menu([&] {
    ++rebuilds;
    std::vector<MenuItem> items;
    items.push_back(MenuItem::action(SharedString(std::string(rebuilds == 1 ? "First" : "Second")), Save()));
    model.set_dock_menu(std::move(items), keymap);
  });
  EXPECT_EQ(model.handle_dock_menu()->at(0).title, "First");
  EXPECT_EQ(model.handle_dock_menu()->at(0).title, "Second");
  EXPECT_EQ(model.handle_dock_menu()->at(0).tag, -3);
}

TEST(MenuKeyContext, IsBuiltOnceWithTheDefaultsAndTheThreeIdentifiers) {
  std::span<const KeyContext> stack = menu_key_context();
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.data(), menu_key_context().data());
  const KeyContext& context = stack[0];
  ASSERT_NE(context.get("os"), nullptr);
  EXPECT_EQ(*context.get("os"), *KeyContext::new_with_defaults().get("os"));
  EXPECT_TRUE(context.contains("Workspace"));
  EXPECT_TRUE(context.contains("Pane"));
  EXPECT_TRUE(context.contains("Editor"));
  EXPECT_EQ(context.size(), KeyContext::new_with_defaults().size() + 3);
}

}  // namespace
}  // namespace duve
