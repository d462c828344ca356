// BMP and Radiance HDR through stb_image (HDR is tone-mapped to 8 bits).
#include <stb_image.h>

#include <climits>
#include <cstdlib>

#include "duve/elements/image_format.h"
#include "elements/image_decoders.h"

namespace duve::image_decoders {

util::Result<std::vector<ImageFrame>> decode_with_stb(std::span<const uint8_t> bytes) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return util::fail("image file too large");
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // Check the size before stb allocates for it.
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
    return util::fail("invalid image: {}", stbi_failure_reason());
  }
  QZ_TRY(check_size(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
  if (!pixels) return util::fail("invalid image: {}", stbi_failure_reason());
  std::vector<uint8_t> bgra(pixels, pixels + size_t(width) * size_t(height) * 4);
  stbi_image_free(pixels);
  swap_red_blue(bgra);
  std::vector<ImageFrame> frames;
  frames.push_back(still_frame(std::move(bgra), static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
  return frames;
}

}  // namespace duve::image_decoders
