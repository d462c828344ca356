#pragma once
// The process-wide interface scale. Widgets give their text sizes (and, where
// they say so, paddings and radii) in pixels at scale 1.0 and multiply them by
// `ui_scale()` whenever they are built, so it is read on every render without
// a lock. The application sets it whenever it applies the `ui_scale` setting.
//
//   float text_size = 12.0f * qz_settings::ui_scale();

#include <atomic>
#include <bit>
#include <cstdint>

namespace qz_settings {

// The bits of a 32-bit float; 1.0 until the setting is applied.
inline std::atomic<uint32_t> UI_SCALE_BITS{std::bit_cast<uint32_t>(1.0f)};

inline float ui_scale() { return std::bit_cast<float>(UI_SCALE_BITS.load(std::memory_order_relaxed)); }
inline void set_ui_scale(float scale) { UI_SCALE_BITS.store(std::bit_cast<uint32_t>(scale), std::memory_order_relaxed); }

}  // namespace qz_settings
