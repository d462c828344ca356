#pragma once
// One decoder per library or format; each returns straight BGRA frames.

#include <cstdint>
#include <span>
#include <vector>

#include "duve/render_image.h"
#include "util/error.h"

namespace duve::image_decoders {

// Refuses sizes whose pixel buffer would be absurd (a forged header must not
// make us allocate gigabytes): at most 2^28 pixels, and no empty side.
util::Result<void> check_size(uint64_t width, uint64_t height);

// A still frame: delay 0 ms, offset (0, 0).
ImageFrame still_frame(std::vector<uint8_t> bgra, uint32_t width, uint32_t height);

util::Result<std::vector<ImageFrame>> decode_png(std::span<const uint8_t> bytes);
util::Result<std::vector<ImageFrame>> decode_jpeg(std::span<const uint8_t> bytes);
util::Result<std::vector<ImageFrame>> decode_gif(std::span<const uint8_t> bytes);
util::Result<std::vector<ImageFrame>> decode_webp(std::span<const uint8_t> bytes);
util::Result<std::vector<ImageFrame>> decode_tiff(std::span<const uint8_t> bytes);
// BMP and Radiance HDR.
util::Result<std::vector<ImageFrame>> decode_with_stb(std::span<const uint8_t> bytes);
util::Result<std::vector<ImageFrame>> decode_ico(std::span<const uint8_t> bytes);
util::Result<std::vector<ImageFrame>> decode_qoi(std::span<const uint8_t> bytes);
util::Result<std::vector<ImageFrame>> decode_pnm(std::span<const uint8_t> bytes);
util::Result<std::vector<ImageFrame>> decode_farbfeld(std::span<const uint8_t> bytes);

}  // namespace duve::image_decoders
