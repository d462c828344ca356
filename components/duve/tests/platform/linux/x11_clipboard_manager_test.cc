// Handing the clipboard to a clipboard manager on quit, against a stand-in
// manager on a private X server.

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_connection.h"
#include "x11_clipboard_fixture.h"

namespace duve::linux_platform {
namespace {

using namespace std::chrono_literals;

// Owns CLIPBOARD_MANAGER; on SAVE_TARGETS reads the listed targets from the
// clipboard's owner (through a selection of its own) and then answers,
// unless told to stay silent.
class StandInManager {
 public:
  StandInManager(const std::string& display, bool answers) : answers_(answers) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    manager_ = x11_intern_atom(connection_, "CLIPBOARD_MANAGER");
    save_targets_ = x11_intern_atom(connection_, "SAVE_TARGETS");
    xcb_set_selection_owner(connection_, window_, manager_, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    reader_ = std::move(*X11Selection::open(display, {}));
    thread_ = std::thread([this] { run(); });
  }
  ~StandInManager() {
    stop_ = true;
    thread_.join();
    xcb_disconnect(connection_);
  }

  // Target name → the data saved under it.
  std::map<std::string, std::string> saved() {
    while (!done_) std::this_thread::sleep_for(1ms);
    return saved_;
  }
  bool asked() const { return asked_; }

 private:
  void run() {
    while (!stop_) {
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, 10);
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
          serve(*reinterpret_cast<xcb_selection_request_event_t*>(event));
        }
        free(event);
      }
    }
  }

  void serve(const xcb_selection_request_event_t& request) {
    if (request.selection != manager_ || request.target != save_targets_) return;
    asked_ = true;
    std::vector<xcb_atom_t> targets;
    if (auto list = x11_read_property(connection_, request.requestor, request.property, XCB_ATOM_ATOM, false)) {
      targets = x11_atom_list(list->data);
    }
    for (xcb_atom_t target : targets) {
      xcb_get_atom_name_reply_t* name =
          xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, target), nullptr);
      std::string key(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
      free(name);
      if (auto data = reader_->fetch(target)) saved_[key] = *data;
    }
    done_ = true;
    if (!answers_) return;
    x11_answer_selection_request(connection_, request, request.property);
  }

  bool answers_;
  xcb_connection_t* connection_;
  xcb_window_t window_;
  xcb_atom_t manager_, save_targets_;
  std::unique_ptr<X11Selection> reader_;
  std::map<std::string, std::string> saved_;
  std::atomic<bool> asked_{false}, done_{false}, stop_{false};
  std::thread thread_;
};

class X11ClipboardManagerTest : public testing::X11ClipboardFixture {};

TEST_F(X11ClipboardManagerTest, ManagerTakesTheTextAndItsMetadata) {
  StandInManager manager(xvfb_->display(), true);
  auto copier = connect();
  ASSERT_TRUE(copier);
  ClipboardItem item{{ClipboardString{"kept after quitting", "{\"indent\":2}", std::nullopt}}};
  ASSERT_TRUE(copier->write(item).has_value());
  EXPECT_EQ(copier->hand_over_to_manager(), ClipboardHandOver::Saved);
  std::map<std::string, std::string> saved = manager.saved();
  EXPECT_EQ(saved["UTF8_STRING"], "kept after quitting");
  EXPECT_EQ(saved["STRING"], "kept after quitting");
  // The private metadata travels too, so a paste back keeps it.
  EXPECT_GE(saved.size(), 3u);
  EXPECT_EQ(saved.count("TARGETS"), 0u);
}

TEST_F(X11ClipboardManagerTest, NothingToHandOverWithoutManagerOrOwnership) {
  auto copier = connect();
  ASSERT_TRUE(copier);
  // Owning nothing: even a running manager is not asked.
  {
    StandInManager manager(xvfb_->display(), true);
    EXPECT_EQ(copier->hand_over_to_manager(), ClipboardHandOver::NotOwned);
    EXPECT_FALSE(manager.asked());
  }
  ASSERT_TRUE(copier->write(ClipboardItem::new_string("x")).has_value());
  EXPECT_EQ(copier->hand_over_to_manager(), ClipboardHandOver::NoManager);
}

TEST_F(X11ClipboardManagerTest, SilentManagerIsWaitedForOnlySoLong) {
  StandInManager manager(xvfb_->display(), false);
  auto copier = connect({.manager_timeout = 200ms});
  ASSERT_TRUE(copier);
  ASSERT_TRUE(copier->write(ClipboardItem::new_string("x")).has_value());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(copier->hand_over_to_manager(), ClipboardHandOver::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_TRUE(manager.asked());
}

}  // namespace
}  // namespace duve::linux_platform
