// PNG through libpng's simplified reader, which converts every colour type
// and bit depth to 8-bit straight BGRA for us.
#include <png.h>

#include <cstring>

#include "elements/image_decoders.h"

namespace duve::image_decoders {

util::Result<void> check_size(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return util::fail("image has an empty side ({}x{})", width, height);
  if (width * height > (uint64_t{1} << 28)) return util::fail("image too large ({}x{})", width, height);
  return {};
}

ImageFrame still_frame(std::vector<uint8_t> bgra, uint32_t width, uint32_t height) {
  return ImageFrame{std::move(bgra), width, height, FrameDelay{0, 1}, 0, 0};
}

util::Result<std::vector<ImageFrame>> decode_png(std::span<const uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return util::fail("invalid PNG: {}", image.message);
  }
  image.format = PNG_FORMAT_BGRA;
  if (auto ok = check_size(image.width, image.height); !ok) {
    png_image_free(&image);
    return std::unexpected(ok.error());
  }
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return util::fail("invalid PNG: {}", message);
  }
  std::vector<ImageFrame> frames;
  frames.push_back(still_frame(std::move(pixels), image.width, image.height));
  return frames;
}

}  // namespace duve::image_decoders
