#include "platform/linux/window_tabs.h"

#include <utility>

namespace duve::linux_platform {

void WindowTabs::set(TabCommand command, std::move_only_function<void()> callback) {
  std::move_only_function<void()> previous =
      std::exchange(callbacks_[static_cast<size_t>(command)], std::move(callback));
}

bool WindowTabs::run(TabCommand command) {
  auto& slot = callbacks_[static_cast<size_t>(command)];
  if (!slot) return false;
  std::move_only_function<void()> taken = std::exchange(slot, nullptr);
  taken();
  // The running callback wins over one stored while it ran.
  std::move_only_function<void()> stored = std::exchange(slot, std::move(taken));
  return true;
}

}  // namespace duve::linux_platform
