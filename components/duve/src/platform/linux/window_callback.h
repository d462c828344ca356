#pragma once
// How a window calls out to the framework: the callback stored in the window
// state is taken out under the state's lock, called with the lock released
// (so it may call any window operation, which locks again), and put back
// afterwards. A callback registered while it ran is dropped: the running one
// survives re-registering from inside itself.
//
//   std::optional<bool> answer = call_out(state.mutex, state.should_close);
//   if (!answer) ...   // no callback was stored
//
// Callbacks are dropped outside the lock, since dropping one may run
// destructors that reach back into the window.

#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace duve::linux_platform {

template <class R>
using CallOutResult = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

template <class R, class... Params, class... Args>
CallOutResult<R> call_out(std::mutex& mutex, std::move_only_function<R(Params...)>& field, Args&&... args) {
  using Callback = std::move_only_function<R(Params...)>;
  Callback taken;
  {
    std::lock_guard lock(mutex);
    taken = std::exchange(field, nullptr);
  }
  if (!taken) return CallOutResult<R>{};
  struct PutBack {
    std::mutex& mutex;
    Callback& field;
    Callback& taken;
    ~PutBack() {
      Callback replacement;
      std::lock_guard lock(mutex);
      replacement = std::exchange(field, std::move(taken));
    }
  } put_back{mutex, field, taken};
  if constexpr (std::is_void_v<R>) {
    taken(std::forward<Args>(args)...);
    return true;
  } else {
    return CallOutResult<R>(taken(std::forward<Args>(args)...));
  }
}

// Stores `callback` in `field` under the lock; the one stored before is
// dropped after the lock is released.
template <class Signature>
void store_callback(std::mutex& mutex, std::move_only_function<Signature>& field,
                    std::move_only_function<Signature> callback) {
  std::move_only_function<Signature> previous;
  std::lock_guard lock(mutex);
  previous = std::exchange(field, std::move(callback));
}

// Takes a one-shot callback out for good (the close callback).
template <class Signature>
std::move_only_function<Signature> take_callback(std::mutex& mutex, std::move_only_function<Signature>& field) {
  std::lock_guard lock(mutex);
  return std::exchange(field, nullptr);
}

}  // namespace duve::linux_platform
