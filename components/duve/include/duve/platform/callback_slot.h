#pragma once
// One stored platform callback (menu chosen, layout changed, ...), with the
// rule every platform callback follows: it never runs under a lock, and a
// callback registered while the stored one runs replaces it.
//
//   CallbackSlot<bool(const Action&)> validate;
//   validate.set([](const Action&) { return true; });
//   std::optional<bool> enabled = validate.call(action);   // none: no callback
//
// Any thread may set; calls are expected on the main thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace duve {

template <class Signature>
class CallbackSlot;

template <class R, class... Args>
class CallbackSlot<R(Args...)> {
 public:
  using Callback = std::move_only_function<R(Args...)>;
  // What `call` returns: whether a callback ran, or its answer.
  using CallResult = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

  // Stores `callback`, dropping the one stored before (outside the lock).
  void set(Callback callback) {
    Callback previous;
    {
      std::lock_guard lock(mutex_);
      previous = std::exchange(callback_, std::move(callback));
      ++generation_;
    }
  }

  bool is_set() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(callback_);
  }

  // Runs the stored callback with the lock released. A re-entrant call while
  // it runs finds no callback.
  CallResult call(Args... args) {
    Callback taken;
    uint64_t generation;
    {
      std::lock_guard lock(mutex_);
      if (!callback_) return CallResult{};
      taken = std::move(callback_);
      callback_ = nullptr;
      generation = generation_;
    }
    struct PutBack {
      CallbackSlot& slot;
      Callback& taken;
      uint64_t generation;
      ~PutBack() {
        Callback dropped;
        std::lock_guard lock(slot.mutex_);
        if (slot.generation_ == generation) {
          slot.callback_ = std::move(taken);
        } else {
          dropped = std::move(taken);
        }
      }
    } put_back{*this, taken, generation};
    if constexpr (std::is_void_v<R>) {
      taken(std::forward<Args>(args)...);
      return true;
    } else {
      return CallResult(taken(std::forward<Args>(args)...));
    }
  }

 private:
  mutable std::mutex mutex_;
  Callback callback_;
  uint64_t generation_ = 0;
};

}  // namespace duve
