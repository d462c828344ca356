#pragma once
// Writes read-back frames as PNG files (8-bit RGBA, non-interlaced).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/linux/rgba_image.h"
#include "util/error.h"

namespace duve::linux_platform {

util::Result<std::vector<uint8_t>> encode_png(const RgbaImage& image);

// Encodes and writes atomically: a failure leaves any previous file as it was.
util::Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace duve::linux_platform
