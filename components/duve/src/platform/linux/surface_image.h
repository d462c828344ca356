#pragma once
// The pixel buffer a scene `Surface` shows on Linux: one video frame in
// bi-planar Y'CbCr 4:2:0, full range. The scene holds it as an opaque
// counted reference; whoever paints a surface on this platform hands the
// window a `std::shared_ptr<const YCbCrImage>`.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace duve::linux_platform {

struct YCbCrImage {
  int32_t width = 0;
  int32_t height = 0;
  // One byte per pixel, rows top to bottom.
  std::vector<uint8_t> luma;
  // Cb and Cr interleaved at half resolution in each direction (rounded up).
  std::vector<uint8_t> chroma;

  int32_t chroma_width() const { return (width + 1) / 2; }
  int32_t chroma_height() const { return (height + 1) / 2; }
  // Whether both planes hold exactly the bytes their sizes need.
  bool is_consistent() const {
    return width > 0 && height > 0 && luma.size() == static_cast<size_t>(width) * static_cast<size_t>(height) &&
           chroma.size() == static_cast<size_t>(chroma_width()) * static_cast<size_t>(chroma_height()) * 2;
  }
};

}  // namespace duve::linux_platform
