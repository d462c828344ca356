#pragma once
// A frame read back from the GPU: 8-bit red, green, blue and alpha per pixel
// (straight as the frame holds them), rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace duve::linux_platform {

struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  std::span<const uint8_t, 4> pixel(int32_t x, int32_t y) const {
    return std::span<const uint8_t, 4>(pixels.data() + (static_cast<size_t>(y) * width + x) * 4, 4);
  }
};

}  // namespace duve::linux_platform
