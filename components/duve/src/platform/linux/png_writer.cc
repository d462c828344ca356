#include "platform/linux/png_writer.h"

#include <png.h>

#include <string_view>

#include "util/fs.h"

namespace duve::linux_platform {

util::Result<std::vector<uint8_t>> encode_png(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    return util::fail("cannot encode a {}x{} image from {} bytes", image.width, image.height, image.pixels.size());
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;

  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    return util::fail("failed to encode PNG: {}", message);
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    return util::fail("failed to encode PNG: {}", message);
  }
  bytes.resize(size);
  return bytes;
}

util::Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image) {
  std::vector<uint8_t> bytes = QZ_TRY(encode_png(image));
  QZ_TRY_CONTEXT(
      util::fs::write_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
      "failed to write {}", path.string());
  return {};
}

}  // namespace duve::linux_platform
