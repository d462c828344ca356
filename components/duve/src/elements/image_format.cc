#include "duve/elements/image_format.h"

#include <array>
#include <string_view>

#include "elements/image_decoders.h"

namespace duve {
namespace {

struct Signature {
  // '?' bytes match anything.
  std::string_view pattern;
  BitmapFormat format;
};

using namespace std::string_view_literals;

constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1a\n"sv, BitmapFormat::Png},
    Signature{"\xff\xd8\xff"sv, BitmapFormat::Jpeg},
    Signature{"GIF89a"sv, BitmapFormat::Gif},
    Signature{"GIF87a"sv, BitmapFormat::Gif},
    Signature{"RIFF????WEBP"sv, BitmapFormat::WebP},
    Signature{"MM\x00\x2a"sv, BitmapFormat::Tiff},
    Signature{"II\x2a\x00"sv, BitmapFormat::Tiff},
    Signature{"DDS "sv, BitmapFormat::Dds},
    Signature{"BM"sv, BitmapFormat::Bmp},
    Signature{"\x00\x00\x01\x00"sv, BitmapFormat::Ico},
    Signature{"#?RADIANCE"sv, BitmapFormat::Hdr},
    Signature{"????ftypavif"sv, BitmapFormat::Avif},
    Signature{"\x76\x2f\x31\x01"sv, BitmapFormat::OpenExr},
    Signature{"qoif"sv, BitmapFormat::Qoi},
    Signature{"P1"sv, BitmapFormat::Pnm},
    Signature{"P2"sv, BitmapFormat::Pnm},
    Signature{"P3"sv, BitmapFormat::Pnm},
    Signature{"P4"sv, BitmapFormat::Pnm},
    Signature{"P5"sv, BitmapFormat::Pnm},
    Signature{"P6"sv, BitmapFormat::Pnm},
    Signature{"P7"sv, BitmapFormat::Pnm},
    Signature{"farbfeld"sv, BitmapFormat::Farbfeld},
};

bool matches(std::span<const uint8_t> bytes, std::string_view pattern) {
  if (bytes.size() < pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && bytes[i] != static_cast<uint8_t>(pattern[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<BitmapFormat> sniff_image_format(std::span<const uint8_t> bytes) {
  for (const Signature& signature : kSignatures) {
    if (matches(bytes, signature.pattern)) return signature.format;
  }
  return std::nullopt;
}

void swap_red_blue(std::span<uint8_t> pixels) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

util::Result<std::vector<ImageFrame>> decode_image(BitmapFormat format, std::span<const uint8_t> bytes) {
  using namespace image_decoders;
  switch (format) {
    case BitmapFormat::Png: return decode_png(bytes);
    case BitmapFormat::Jpeg: return decode_jpeg(bytes);
    case BitmapFormat::Gif: return decode_gif(bytes);
    case BitmapFormat::WebP: return decode_webp(bytes);
    case BitmapFormat::Tiff: return decode_tiff(bytes);
    case BitmapFormat::Bmp:
    case BitmapFormat::Hdr: return decode_with_stb(bytes);
    case BitmapFormat::Ico: return decode_ico(bytes);
    case BitmapFormat::Qoi: return decode_qoi(bytes);
    case BitmapFormat::Pnm: return decode_pnm(bytes);
    case BitmapFormat::Farbfeld: return decode_farbfeld(bytes);
    case BitmapFormat::Dds:
    case BitmapFormat::Avif:
    case BitmapFormat::OpenExr: break;
  }
  return util::fail(fmt::format("no decoder for {} images", enum_name(format)));
}

}  // namespace duve
