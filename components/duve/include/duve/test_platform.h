#pragma once
// The headless platform for tests: deterministic executors on virtual time
// (see scheduler/test_dispatcher.h), no display, and a record of what the
// application asked of the platform (quits, restarts, cursors) for
// assertions. Everything runs on the test's thread.
//
//   auto platform = std::make_shared<TestPlatform>();
//   auto cell = App::new_app(platform);
//   ...
//   platform->run_until_parked();

#include <memory>
#include <optional>
#include <vector>

#include "duve/platform.h"
#include "scheduler/test_dispatcher.h"

namespace duve {

class TestPlatform final : public Platform {
 public:
  explicit TestPlatform(uint64_t seed = 0);
  ~TestPlatform() override;

  std::shared_ptr<scheduler::PlatformDispatcher> dispatcher() override { return executors_.dispatcher; }
  scheduler::BackgroundExecutor background_executor() override { return executors_.background; }
  scheduler::ForegroundExecutor foreground_executor() override { return executors_.foreground; }

  void quit() override;
  void restart(std::optional<std::filesystem::path> path) override { restarts.push_back(std::move(path)); }
  void activate(bool ignoring_other_apps) override { activations.push_back(ignoring_other_apps); }
  void set_cursor_style(uint8_t style) override { cursor_styles.push_back(style); }
  uint8_t thermal_state() override { return thermal; }
  KeyboardLayout keyboard_layout() override { return layout; }
  std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() override { return mapper_; }
  void on_quit(std::move_only_function<void()> callback) override { quit_callback_ = std::move(callback); }
  void on_keyboard_layout_change(std::move_only_function<void()> callback) override {
    layout_callback_ = std::move(callback);
  }

  const std::shared_ptr<scheduler::TestDispatcher>& test_dispatcher() const { return executors_.dispatcher; }
  void run_until_parked() { executors_.dispatcher->run_until_parked(); }
  void advance_clock(scheduler::Duration by) { executors_.dispatcher->advance_clock(by); }
  // What the system does when the user quits or switches keyboard layouts.
  void simulate_quit();
  void simulate_keyboard_layout_change(KeyboardLayout next);

  int quit_requests = 0;
  std::vector<std::optional<std::filesystem::path>> restarts;
  std::vector<bool> activations;
  std::vector<uint8_t> cursor_styles;
  uint8_t thermal = 0;
  KeyboardLayout layout{"us", "English (US)"};

 private:
  scheduler::TestExecutors executors_;
  std::shared_ptr<PlatformKeyboardMapper> mapper_;
  std::move_only_function<void()> quit_callback_;
  std::move_only_function<void()> layout_callback_;
};

}  // namespace duve
