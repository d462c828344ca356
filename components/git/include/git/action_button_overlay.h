#pragma once
// The state of a running git action workflow shown over the action button.
// The pull-request service defines what the fields mean; the git layer only
// stores the value and compares it.

#include <cstdint>

namespace qz_git {

struct GitActionButtonOverlay {
  uint8_t kind = 0;  // 0: no workflow running (no data)
  uint64_t token = 0;
  uint8_t first = 0;
  uint8_t second = 0;
  bool operator==(const GitActionButtonOverlay&) const = default;
};

}  // namespace qz_git
