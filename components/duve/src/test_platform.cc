#include "duve/test_platform.h"

namespace duve {

TestPlatform::TestPlatform(uint64_t seed)
    : executors_(scheduler::make_test_executors(seed)), mapper_(std::make_shared<DummyKeyboardMapper>()) {}

TestPlatform::~TestPlatform() = default;

void TestPlatform::quit() { ++quit_requests; }

void TestPlatform::simulate_quit() {
  if (quit_callback_) quit_callback_();
}

void TestPlatform::simulate_keyboard_layout_change(KeyboardLayout next) {
  layout = std::move(next);
  if (layout_callback_) layout_callback_();
}

}  // namespace duve
