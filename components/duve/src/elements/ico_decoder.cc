// ICO: the largest entry of the directory, which holds either a whole PNG
// file or a BMP without its file header (and with its height doubled, to
// cover the AND mask after the colour bitmap). The BMP kind is given its file
// header back and decoded as a BMP; the AND mask is not applied.
#include <algorithm>

#include "duve/elements/image_format.h"
#include "elements/image_decoders.h"

namespace duve::image_decoders {
namespace {

uint32_t read_le(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

void write_le(std::vector<uint8_t>& out, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

util::Result<std::vector<ImageFrame>> decode_ico(std::span<const uint8_t> bytes) {
  if (bytes.size() < 6) return util::fail("invalid ICO: truncated header");
  const uint32_t count = read_le(bytes, 4, 2);
  if (count == 0) return util::fail("invalid ICO: no images");
  if (bytes.size() < 6 + size_t{count} * 16) return util::fail("invalid ICO: truncated directory");

  size_t best = 0;
  uint64_t best_score = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + i * 16;
    const uint64_t width = bytes[entry] == 0 ? 256 : bytes[entry];
    const uint64_t height = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
    const uint64_t score = (width * height) << 8 | std::min<uint32_t>(read_le(bytes, entry + 6, 2), 255);
    if (score > best_score) {
      best_score = score;
      best = entry;
    }
  }
  const uint64_t size = read_le(bytes, best + 8, 4);
  const uint64_t offset = read_le(bytes, best + 12, 4);
  if (offset + size > bytes.size() || size < 40) return util::fail("invalid ICO: entry outside the file");
  std::span<const uint8_t> data = bytes.subspan(offset, size);
  if (sniff_image_format(data) == BitmapFormat::Png) return decode_png(data);

  // A BMP info header: size, width, height (doubled), planes, bit count,
  // compression, ..., colours used.
  const uint32_t header_size = read_le(data, 0, 4);
  const uint32_t bit_count = read_le(data, 14, 2);
  const uint32_t compression = read_le(data, 16, 4);
  const uint32_t colours_used = read_le(data, 32, 4);
  if (header_size < 40 || header_size > data.size()) return util::fail("invalid ICO: bad bitmap header");
  uint64_t palette = colours_used ? colours_used : (bit_count <= 8 ? 1u << bit_count : 0);
  uint64_t masks = (compression == 3 && header_size == 40) ? 12 : 0;
  const uint64_t pixel_offset = 14 + header_size + palette * 4 + masks;

  std::vector<uint8_t> file(14 + data.size());
  file[0] = 'B';
  file[1] = 'M';
  write_le(file, 2, static_cast<uint32_t>(file.size()));
  write_le(file, 10, static_cast<uint32_t>(pixel_offset));
  std::copy(data.begin(), data.end(), file.begin() + 14);
  const int32_t doubled = static_cast<int32_t>(read_le(data, 8, 4));
  write_le(file, 14 + 8, static_cast<uint32_t>(doubled / 2));
  return decode_with_stb(file);
}

}  // namespace duve::image_decoders
