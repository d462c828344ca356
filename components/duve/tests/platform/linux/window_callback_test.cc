#include "platform/linux/window_callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace duve::linux_platform {
namespace {

// One stored callback field behind the window's mutex, as the window state
// keeps them.
struct Slot {
  std::mutex mutex;
  std::move_only_function<int(int)> callback;
};

struct Case {
  const char* name;
  // What the stored callback does while it runs (the slot is its window).
  std::function<int(Slot&, int)> body;
  bool stored = true;
  std::optional<int> answer;
  // What the callback stored afterwards answers to 1, or none.
  std::optional<int> afterwards;
};

TEST(WindowCallbackTest, TakeOutCallPutBack) {
  const std::vector<Case> cases = {
      {"no callback stored: no answer", nullptr, false, std::nullopt, std::nullopt},
      {"answers and is put back", [](Slot&, int x) { return x * 10; }, true, 20, 10},
      {"a replacement registered while it runs is dropped",
       [](Slot& slot, int x) {
         store_callback<int(int)>(slot.mutex, slot.callback, [](int) { return -1; });
         return x * 10;
       },
       true, 20, 10},
      {"the lock is free while it runs (it may lock the window again)",
       [](Slot& slot, int x) {
         std::lock_guard lock(slot.mutex);
         return x + 1;
       },
       true, 3, 2},
      {"a re-entrant call finds no callback",
       [](Slot& slot, int x) {
         auto inner = call_out(slot.mutex, slot.callback, x);
         return inner ? 99 : x + 5;
       },
       true, 7, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slot slot;
    if (c.stored) {
      slot.callback = [&slot, body = c.body](int x) { return body(slot, x); };
    }
    std::optional<int> answer = call_out(slot.mutex, slot.callback, 2);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(call_out(slot.mutex, slot.callback, 1), c.afterwards);
  }
}

TEST(WindowCallbackTest, VoidCallbacksReportWhetherOneRan) {
  std::mutex mutex;
  std::move_only_function<void()> field;
  EXPECT_FALSE(call_out(mutex, field));
  int calls = 0;
  field = [&] { ++calls; };
  EXPECT_TRUE(call_out(mutex, field));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(static_cast<bool>(field));
}

TEST(WindowCallbackTest, OneShotCallbackIsTakenForGood) {
  std::mutex mutex;
  std::move_only_function<void()> close = [] {};
  auto taken = take_callback(mutex, close);
  EXPECT_TRUE(static_cast<bool>(taken));
  EXPECT_FALSE(static_cast<bool>(close));
  EXPECT_FALSE(static_cast<bool>(take_callback(mutex, close)));
}

// Dropping a callback may run code that reaches back into the window: it
// happens with the lock released.
TEST(WindowCallbackTest, ReplacedCallbackIsDroppedOutsideTheLock) {
  std::mutex mutex;
  std::move_only_function<void()> field;
  struct LocksOnDrop {
    std::mutex* mutex;
    ~LocksOnDrop() {
      if (mutex) std::lock_guard lock(*mutex);
    }
    LocksOnDrop(std::mutex* m) : mutex(m) {}
    LocksOnDrop(LocksOnDrop&& o) noexcept : mutex(std::exchange(o.mutex, nullptr)) {}
  };
  field = [guard = LocksOnDrop(&mutex)] {};
  store_callback<void()>(mutex, field, [] {});  // would deadlock if dropped under the lock
  SUCCEED();
}

}  // namespace
}  // namespace duve::linux_platform
