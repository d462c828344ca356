// The colour scheme against a stand-in portal on a private session bus.

#include "platform/linux/portal_appearance.h"

#include "platform/linux/sdl_platform.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "portal_bus.h"

namespace duve::linux_platform {
namespace {

using namespace std::chrono_literals;

TEST(PortalAppearanceTest, ColorSchemeMapsToAppearance) {
  EXPECT_EQ(appearance_from_color_scheme(1u), WindowAppearance::Dark);
  EXPECT_EQ(appearance_from_color_scheme(2u), WindowAppearance::Light);
  EXPECT_EQ(appearance_from_color_scheme(0u), WindowAppearance::Light);
  EXPECT_EQ(appearance_from_color_scheme(7u), WindowAppearance::Light);
  EXPECT_EQ(appearance_from_color_scheme(std::nullopt), WindowAppearance::Light);
}

TEST(PortalAppearanceTest, ValueIsFoundThroughNestedVariants) {
  GVariant* plain = g_variant_ref_sink(g_variant_new_uint32(1));
  GVariant* once = g_variant_ref_sink(g_variant_new_variant(g_variant_new_uint32(2)));
  GVariant* twice = g_variant_ref_sink(g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(0))));
  GVariant* wrong = g_variant_ref_sink(g_variant_new_variant(g_variant_new_string("dark")));
  EXPECT_EQ(color_scheme_from_variant(plain), 1u);
  EXPECT_EQ(color_scheme_from_variant(once), 2u);
  EXPECT_EQ(color_scheme_from_variant(twice), 0u);
  EXPECT_EQ(color_scheme_from_variant(wrong), std::nullopt);
  EXPECT_EQ(color_scheme_from_variant(nullptr), std::nullopt);
  for (GVariant* v : {plain, once, twice, wrong}) g_variant_unref(v);
}

constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface></node>)";

// What the stand-in portal holds.
struct Settings {
  uint32_t scheme = 1;
  // An older portal knows only Read, which wraps the value once more.
  bool has_read_one = true;
};

void handle_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                 GDBusMethodInvocation* invocation, gpointer data) {
  auto* settings = static_cast<Settings*>(data);
  const char* space;
  const char* key;
  g_variant_get(parameters, "(&s&s)", &space, &key);
  if (std::string_view(space) != "org.freedesktop.appearance" || std::string_view(key) != "color-scheme") {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such key");
    return;
  }
  GVariant* value = g_variant_new_uint32(settings->scheme);
  if (std::string_view(method) == "ReadOne") {
    if (!settings->has_read_one) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no");
      g_variant_unref(g_variant_ref_sink(value));
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    return;
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_variant(value)));
}

class PortalAppearanceBusTest : public testing::PortalFixture {
 protected:
  void serve() { PortalFixture::serve(kInterface, handle_call, &settings); }

  void change(const char* key, uint32_t scheme) {
    GDBusConnection* connection = portal_->connection();
    g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.Settings", "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", key,
                                                g_variant_new_uint32(scheme)),
                                  nullptr);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }

  Settings settings;
};

TEST_F(PortalAppearanceBusTest, ReadsTheSchemeThenFollowsItsChanges) {
  serve();
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<WindowAppearance> seen;
  auto watcher = PortalAppearanceWatcher::connect([&](WindowAppearance appearance) {
    std::lock_guard lock(mutex);
    seen.push_back(appearance);
    arrived.notify_all();
  });
  ASSERT_TRUE(watcher) << watcher.error().to_string();
  EXPECT_EQ((*watcher)->initial(), WindowAppearance::Dark);

  // Another key of the namespace is not the colour scheme.
  change("accent-color", 1);
  change("color-scheme", 2);
  change("color-scheme", 1);
  std::unique_lock lock(mutex);
  ASSERT_TRUE(arrived.wait_for(lock, 5s, [&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen, (std::vector<WindowAppearance>{WindowAppearance::Light, WindowAppearance::Dark}));
}

// Through the platform: its windows start with the portal's scheme and hear
// of every change on the main thread.
TEST_F(PortalAppearanceBusTest, PlatformWindowsFollowThePortal) {
  serve();
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto created = SdlPlatform::create();
  if (!created) GTEST_SKIP() << created.error().to_string();
  std::shared_ptr<SdlPlatform> platform = std::move(*created);
  WindowParams params;
  params.bounds = {{px(0), px(0)}, {px(64), px(64)}};
  auto opened = platform->open_window(AnyWindowHandle{WindowId{1, 0}, TypeId::of<int>()}, params);
  ASSERT_TRUE(opened) << opened.error().to_string();
  std::unique_ptr<PlatformWindow> window = std::move(*opened);
  EXPECT_EQ(window->appearance(), WindowAppearance::Dark);
  std::vector<WindowAppearance> seen;
  window->on_appearance_changed([&] { seen.push_back(window->appearance()); });

  change("color-scheme", 0);
  auto deadline = scheduler::monotonic_now() + 5s;
  while (seen.empty() && scheduler::monotonic_now() < deadline) platform->pump(5ms);
  EXPECT_EQ(seen, std::vector<WindowAppearance>{WindowAppearance::Light});
  window.reset();
  platform.reset();
  ::unsetenv("SDL_VIDEODRIVER");
}

TEST_F(PortalAppearanceBusTest, OlderPortalIsReadThroughRead) {
  settings.has_read_one = false;
  settings.scheme = 1;
  serve();
  auto watcher = PortalAppearanceWatcher::connect([](WindowAppearance) {});
  ASSERT_TRUE(watcher) << watcher.error().to_string();
  EXPECT_EQ((*watcher)->initial(), WindowAppearance::Dark);
}

TEST_F(PortalAppearanceBusTest, NoPortalOnTheBusIsAnError) {
  EXPECT_FALSE(PortalAppearanceWatcher::connect([](WindowAppearance) {}));
}

}  // namespace
}  // namespace duve::linux_platform
