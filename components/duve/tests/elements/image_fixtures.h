#pragma once
// Tiny encoded images made by the encoders of the same libraries, so the
// decoding tests need no binary files.

#include <cstdint>
#include <string>
#include <vector>

namespace duve::testing {

struct Rgba {
  uint8_t r, g, b, a;
};

// `pixels` row by row, width × height.
std::vector<uint8_t> encode_png(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height);
std::vector<uint8_t> encode_jpeg(Rgba colour, uint32_t width, uint32_t height);
// One frame per colour, each filling the canvas, with the given delays in
// hundredths of a second; palette index 0 of each frame is transparent when
// `transparent_first` (and then pixel 0 of every frame uses it).
std::vector<uint8_t> encode_gif(const std::vector<Rgba>& frame_colours, const std::vector<int>& delays_cs,
                                uint32_t width, uint32_t height);
std::vector<uint8_t> encode_webp(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height);
// An animation of solid frames with the given durations in milliseconds.
std::vector<uint8_t> encode_animated_webp(const std::vector<Rgba>& frame_colours, const std::vector<int>& durations_ms,
                                          uint32_t width, uint32_t height);
std::vector<uint8_t> encode_tiff(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height,
                                 const std::string& scratch_path);

inline std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace duve::testing
