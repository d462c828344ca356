#pragma once
// The phase in which a mouse, key or action listener is called. Capture runs
// from the root down to the target, bubble from the target back up; most
// listeners act in the bubble phase only.

#include <cstdint>

namespace duve {

enum class DispatchPhase : uint8_t {
  Bubble = 0,
  Capture = 1,
};

}  // namespace duve
