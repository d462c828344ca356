#include "platform/linux/x11_resources.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "xvfb.h"

namespace duve::linux_platform {
namespace {

using namespace std::chrono_literals;

// Sets or removes RESOURCE_MANAGER on the root window, as `xrdb` does.
class ResourceWriter {
 public:
  explicit ResourceWriter(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 16, "RESOURCE_MANAGER"), nullptr);
    atom_ = reply->atom;
    free(reply);
  }
  ~ResourceWriter() { xcb_disconnect(connection_); }

  void set(std::string_view resources) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom_, XCB_ATOM_STRING, 8, resources.size(),
                        resources.data());
    sync();
  }
  void remove() {
    xcb_delete_property(connection_, root_, atom_);
    sync();
  }

 private:
  void sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t atom_;
};

TEST(X11ResourceWatcherTest, ReadsTheDatabaseAndReportsEachChange) {
  auto xvfb = testing::Xvfb::start();
  if (!xvfb) GTEST_SKIP() << xvfb.error();
  ResourceWriter writer(xvfb->display());
  writer.set("Xft.dpi:\t144\n");

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<std::string>> seen;
  auto watcher = X11ResourceWatcher::connect(xvfb->display(), [&](std::optional<std::string> resources) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(resources));
    changed.notify_all();
  });
  ASSERT_TRUE(watcher.has_value()) << watcher.error().to_string();
  EXPECT_EQ((*watcher)->initial(), "Xft.dpi:\t144\n");

  auto wait_for = [&](size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return seen.size() >= count; });
  };
  writer.set("Xft.dpi:\t192\n");
  ASSERT_TRUE(wait_for(1));
  writer.remove();
  ASSERT_TRUE(wait_for(2));
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen.front(), "Xft.dpi:\t192\n");
  EXPECT_EQ(seen.back(), std::nullopt);
}

TEST(X11ResourceWatcherTest, FailsWithoutADisplay) {
  auto watcher = X11ResourceWatcher::connect(":9876", [](std::optional<std::string>) {});
  EXPECT_FALSE(watcher.has_value());
}

}  // namespace
}  // namespace duve::linux_platform
