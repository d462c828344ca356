// WebP through libwebp: still pictures straight to BGRA, animations through
// the demuxing animation decoder, which composites every frame onto a
// transparent canvas.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "elements/image_decoders.h"

namespace duve::image_decoders {
namespace {

struct DeleteDecoder {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

util::Result<std::vector<ImageFrame>> decode_animation(std::span<const uint8_t> bytes) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return util::fail("WebP library version mismatch");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, DeleteDecoder> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return util::fail("invalid animated WebP");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return util::fail("invalid animated WebP");
  QZ_TRY(check_size(info.canvas_width, info.canvas_height));
  const size_t frame_bytes = size_t{info.canvas_width} * info.canvas_height * 4;

  std::vector<ImageFrame> frames;
  int previous_timestamp = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) {
      return util::fail("invalid animated WebP: frame {} does not decode", frames.size());
    }
    // The decoder reports when each frame ends; its delay is the difference.
    const uint32_t delay = static_cast<uint32_t>(std::max(timestamp - previous_timestamp, 0));
    previous_timestamp = timestamp;
    frames.push_back(ImageFrame{std::vector<uint8_t>(pixels, pixels + frame_bytes), info.canvas_width,
                                info.canvas_height, FrameDelay{delay, 1}, 0, 0});
  }
  if (frames.empty()) return util::fail("animated WebP has no frames");
  return frames;
}

}  // namespace

util::Result<std::vector<ImageFrame>> decode_webp(std::span<const uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return util::fail("invalid WebP");
  if (features.has_animation) return decode_animation(bytes);
  QZ_TRY(check_size(static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height)));
  int width = 0;
  int height = 0;
  uint8_t* pixels = WebPDecodeBGRA(bytes.data(), bytes.size(), &width, &height);
  if (!pixels) return util::fail("invalid WebP");
  std::vector<uint8_t> bgra(pixels, pixels + size_t(width) * size_t(height) * 4);
  WebPFree(pixels);
  std::vector<ImageFrame> frames;
  frames.push_back(still_frame(std::move(bgra), static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
  return frames;
}

}  // namespace duve::image_decoders
