#pragma once
// Deep element trees recurse once per level in request layout, prepaint,
// paint and layout. `with_stack_guard` runs a step in place while enough of
// the thread's stack remains, and otherwise on a freshly allocated stack
// segment, so that a deep tree cannot overflow the main thread's stack.
//
//   auto size = with_stack_guard([&] { return engine.compute(...); });
//
// The step runs on the calling thread either way and its result is handed
// back unchanged. Main-thread code only (any thread works, each keeps its own
// bookkeeping).

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "layout_engine/function_ref.h"

namespace duve {

inline constexpr size_t kStackGuardMinimum = 131072;
inline constexpr size_t kStackGuardSegment = 2097152;

// Bytes left below the current position on the stack in use, when known.
std::optional<size_t> remaining_stack();

// Runs `step` on a new segment of `kStackGuardSegment` bytes.
void run_on_new_stack(layout_engine::FunctionRef<void()> step);

template <class F>
auto with_stack_guard(F&& step) -> std::invoke_result_t<F&> {
  auto remaining = remaining_stack();
  if (remaining && *remaining >= kStackGuardMinimum) return step();
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    run_on_new_stack([&] { step(); });
  } else {
    std::optional<R> result;
    run_on_new_stack([&] { result.emplace(step()); });
    return std::move(*result);
  }
}

}  // namespace duve
