#pragma once
// Recognising and decoding encoded bitmaps.
//
// The format is recognised from the first bytes alone (file names and HTTP
// content types lie). Decoding yields frames of straight (not premultiplied)
// blue-green-red-alpha pixels, the order the renderer uploads; animated GIF
// and WebP give every frame composited onto the full canvas, with its delay.
//
//   if (auto format = sniff_image_format(bytes)) {
//     util::Result<std::vector<ImageFrame>> frames = decode_image(*format, bytes);
//   }
//
// Pure functions, safe on any thread; malformed input gives an error.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "duve/enum_names.h"
#include "duve/render_image.h"
#include "util/error.h"

namespace duve {

#define DUVE_BITMAP_FORMAT(X) \
  X(Png) X(Jpeg) X(Gif) X(WebP) X(Tiff) X(Dds) X(Bmp) X(Ico) X(Hdr) X(Avif) X(OpenExr) X(Qoi) X(Pnm) X(Farbfeld)
DUVE_NAMED_ENUM(BitmapFormat, uint8_t, DUVE_BITMAP_FORMAT)

// The format whose signature starts `bytes`, first match of a fixed table;
// nothing for anything else (which callers try as SVG).
std::optional<BitmapFormat> sniff_image_format(std::span<const uint8_t> bytes);

// Decodes `bytes` of `format`. Formats that no decoder here reads (DDS, AVIF,
// OpenEXR) fail with "no decoder for {format} images".
util::Result<std::vector<ImageFrame>> decode_image(BitmapFormat format, std::span<const uint8_t> bytes);

// Swaps the first and third byte of every four-byte pixel, in place (red-
// green-blue-alpha and blue-green-red-alpha are each other's swap).
void swap_red_blue(std::span<uint8_t> pixels);

}  // namespace duve
