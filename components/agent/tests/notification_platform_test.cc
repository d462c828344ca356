// System notifications against a notification service on a private bus.

#include "agent/notification_platform.h"

#include <fstream>

#include <fmt/format.h>

#include "fake_notification_server.h"
#include "util/testing/temp_dir.h"

namespace qz_agent {
namespace {

using namespace std::chrono_literals;

NotificationUserInputRequest one_question(size_t options, bool multi = false) {
  NotificationUserInputQuestion q{"q1", "Which?", multi, {}};
  for (size_t i = 0; i < options; ++i) q.options.push_back({fmt::format("o{}", i), fmt::format("Label {}", i), std::nullopt});
  return {"req-1", {q}};
}

TEST(AgentNotificationNavigation, ActionsAndPendingNavigation) {
  auto request = one_question(2);
  request.questions[0].options[1].id = "y";
  auto metadata = NotificationNavigationMetadata::from_notification_target("/w", "t1", "ws", true, &request);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(NotificationNavigationMetadata::from_notification_target(std::nullopt, "t1", std::nullopt, true, nullptr),
            std::nullopt);

  PendingNavigation option = metadata->pending_navigation_for_action("qz-option-1");
  EXPECT_EQ(option.selected_option, (SelectedNotificationOption{"req-1", "q1", "y"}));
  EXPECT_FALSE(option.open_chooser);
  EXPECT_EQ(option.worktree_path, "/w");
  EXPECT_EQ(option.workspace_id, "ws");
  for (std::string_view action : {"qz-option-3", "qz-option--1", "qz-option-", "qz-option-2a", "qz-option-99999999999999999999"}) {
    EXPECT_EQ(metadata->pending_navigation_for_action(action).selected_option, std::nullopt) << action;
  }
  EXPECT_EQ(metadata->pending_navigation_for_action("qz-option-+1").selected_option->option_id, "y");
  EXPECT_EQ(metadata->pending_navigation_for_action("qz-option-qz-option-0").selected_option->option_id, "o0");
  PendingNavigation chooser = metadata->pending_navigation_for_action("qz-choose");
  EXPECT_TRUE(chooser.open_chooser);
  EXPECT_EQ(chooser.user_input, request);

  using A = NotificationAction;
  auto three = one_question(3);
  EXPECT_EQ(notification_actions(NotificationNavigationMetadata::from_notification_target("/w", "t", {}, true, &three)),
            (std::vector<A>{{"qz-option-0", "Label 0"}, {"qz-option-1", "Label 1"}, {"qz-option-2", "Label 2"}}));
  const std::vector<A> choose{{"qz-choose", "Choose\u2026"}};
  auto four = one_question(4);
  auto multi = one_question(2, true);
  EXPECT_EQ(notification_actions(NotificationNavigationMetadata::from_notification_target("/w", "t", {}, true, &four)), choose);
  EXPECT_EQ(notification_actions(NotificationNavigationMetadata::from_notification_target("/w", "t", {}, true, &multi)), choose);
  EXPECT_EQ(notification_actions(NotificationNavigationMetadata::from_notification_target("/w", "t", {}, false, &three)), choose);
  auto none = one_question(0);
  EXPECT_TRUE(notification_actions(NotificationNavigationMetadata::from_notification_target("/w", "t", {}, true, &none)).empty());
}

class AgentNotificationPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    server = std::make_unique<testing::FakeNotificationServer>(bus.address(), true);
    ASSERT_TRUE(server->ok());
    NotificationPlatformOptions options;
    options.bus_address = bus.address();
    options.play_sound = [this](NotificationSound s) {
      std::lock_guard lock(mutex);
      sounds.push_back(s);
    };
    platform = std::make_unique<NotificationPlatform>(options);
    ManagerOptions manager_options;
    manager_options.data_dir = dir.path();
    manager = std::make_shared<AgentStateManager>(manager_options);
    platform->register_notification_delegate(manager);
  }

  void show(std::string identifier, std::optional<std::string_view> body, bool with_target,
            const NotificationUserInputRequest* request = nullptr, bool allow = true) {
    platform->show_system_notification_with_subtitle(
        "Agent finished", "main", body, identifier, with_target ? std::optional<std::string_view>("/w/app") : std::nullopt,
        with_target ? std::optional<std::string_view>("t1") : std::nullopt, std::nullopt, NotificationSound::Glass,
        allow, request, false);
  }

  template <class F>
  bool eventually(F condition) {
    for (int i = 0; i < 400; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  testing::PrivateBus bus;
  util::testing::TempDir dir;
  std::unique_ptr<testing::FakeNotificationServer> server;
  std::unique_ptr<NotificationPlatform> platform;
  std::shared_ptr<AgentStateManager> manager;
  std::mutex mutex;
  std::vector<NotificationSound> sounds;
};

TEST_F(AgentNotificationPlatform, ShowsEscapedTextWithActionsAndSound) {
  EXPECT_TRUE(platform->request_notification_permissions());
  auto request = one_question(3);
  show("qz-1", "<b>a & b</b>", true, &request);
  platform->flush();
  auto got = server->notifications();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].app_name, "Velmora");
  EXPECT_EQ(got[0].summary, "Agent finished");
  EXPECT_EQ(got[0].body, "main\n&lt;b&gt;a &amp; b&lt;/b&gt;");
  EXPECT_EQ(got[0].actions, (std::vector<std::string>{"default", "Open", "qz-option-0", "Label 0", "qz-option-1",
                                                       "Label 1", "qz-option-2", "Label 2"}));
  EXPECT_EQ(got[0].hints.at("urgency"), "0x01");
  EXPECT_EQ(got[0].hints.at("x-quorvex-thread"), "'/w/app'");
  std::lock_guard lock(mutex);
  EXPECT_EQ(sounds, std::vector<NotificationSound>{NotificationSound::Glass});
}

TEST_F(AgentNotificationPlatform, WithoutATargetThereAreNoActions) {
  show("qz-1", std::nullopt, false);
  platform->flush();
  auto got = server->notifications();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].actions.empty());
  EXPECT_EQ(got[0].body, "main");
  EXPECT_EQ(got[0].hints.at("x-quorvex-thread"), "'quorvex'");
}

TEST_F(AgentNotificationPlatform, SameIdentifierReplacesAndRemoveCloses) {
  show("qz-1", "first", true);
  show("qz-2", "other", true);
  show("qz-1", "second", true);
  platform->flush();
  auto got = server->notifications();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].body, "main\nother");  // in queue order
  EXPECT_EQ(got[2].replaces_id, got[0].id);
  platform->enqueue_notification_operation(RemoveNotification{"qz-1"});
  platform->enqueue_notification_operation(RemoveNotification{"unknown"});
  platform->flush();
  EXPECT_EQ(server->closed(), std::vector<uint32_t>{got[0].id});
}

TEST_F(AgentNotificationPlatform, ClickingAnOptionLeavesAPendingNavigation) {
  auto request = one_question(2);
  show("qz-1", "Pick one", true, &request);
  platform->flush();
  const uint32_t id = server->notifications().at(0).id;
  auto ticks = manager->state_change_receiver();
  while (ticks.try_recv()) {
  }
  server->click(id, "qz-option-1");
  ASSERT_TRUE(eventually([&] { return ticks.len() > 0; }));
  auto navigation = manager->take_pending_navigation();
  ASSERT_TRUE(navigation);
  EXPECT_EQ(navigation->terminal_id, "t1");
  EXPECT_EQ(navigation->selected_option, (SelectedNotificationOption{"req-1", "q1", "o1"}));

  // A plain click only navigates; a dismissal does nothing.
  server->click(id, "default");
  ASSERT_TRUE(eventually([&] { return manager->take_pending_navigation().has_value(); }));
  server->close_by_user(id);
  server->click(id, "default");  // forgotten once closed
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(manager->take_pending_navigation(), std::nullopt);
}

TEST_F(AgentNotificationPlatform, OldNotificationsAreWithdrawnBeyondTheLimit) {
  for (size_t i = 0; i < kMaxTrackedNotifications + 1; ++i) show(fmt::format("qz-{}", i), "x", true);
  platform->flush();
  auto got = server->notifications();
  EXPECT_EQ(server->closed(), std::vector<uint32_t>{got.at(0).id});
}

TEST(AgentNotificationPlatformNoBus, FailsQuietlyWithoutAService) {
  NotificationPlatformOptions options;
  options.bus_address = "unix:path=/nonexistent/bus";
  options.play_sound = [](NotificationSound) {};
  NotificationPlatform platform(options);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(platform.request_notification_permissions());
  platform.show_system_notification_with_subtitle("t", "", std::nullopt, "id", std::nullopt, std::nullopt, std::nullopt,
                                                  NotificationSound::Default, false, nullptr, false);
  platform.flush();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[notification] Failed: cannot connect to the session bus"), std::string::npos);
}

TEST(AgentSoundPlayer, PlaysTheThemeFileAndReapsThePlayer) {
  util::testing::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.path() / "bin");
  fs::create_directories(dir.path() / "sounds/freedesktop/stereo");
  { std::ofstream(dir.path() / "sounds/freedesktop/stereo/message-new-instant.oga") << "x"; }
  const fs::path log = dir.path() / "played";
  {
    std::ofstream script(dir.path() / "bin/paplay");
    script << "#!/bin/sh\necho \"$@\" >> '" << log.string() << "'\n";
  }
  fs::permissions(dir.path() / "bin/paplay", fs::perms::owner_all);
  SoundPlayerOptions options;
  options.path = (dir.path() / "bin").string();
  options.sound_dirs = {dir.path() / "sounds"};
  SoundPlayer player(options);
  EXPECT_EQ(sound_theme_name(NotificationSound::Glass), "message-new-instant");
  EXPECT_EQ(system_sound_name(NotificationSound::Default), "Blow");
  player.play(NotificationSound::Glass);
  player.play(NotificationSound::Frog);  // no file of its own, nor the fall-back one: nothing to play with paplay
  for (int i = 0; i < 400 && player.running() > 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(player.running(), 0u);
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, (dir.path() / "sounds/freedesktop/stereo/message-new-instant.oga").string());
}

}  // namespace
}  // namespace qz_agent
