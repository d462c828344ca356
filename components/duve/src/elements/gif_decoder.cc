// GIF through giflib. Every frame is composited onto the logical screen
// (honouring transparency and the disposal of the previous frame), so each
// output frame is a full picture at offset (0, 0).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "elements/image_decoders.h"

namespace duve::image_decoders {
namespace {

struct Reader {
  std::span<const uint8_t> bytes;
  size_t position = 0;
};

int read_bytes(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  size_t n = std::min<size_t>(static_cast<size_t>(length), reader->bytes.size() - reader->position);
  std::memcpy(out, reader->bytes.data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

struct CloseGif {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? text : fmt::format("error {}", code);
}

}  // namespace

util::Result<std::vector<ImageFrame>> decode_gif(std::span<const uint8_t> bytes) {
  Reader reader{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, CloseGif> gif(DGifOpen(&reader, read_bytes, &error));
  if (!gif) return util::fail("invalid GIF: {}", gif_error(error));
  if (DGifSlurp(gif.get()) != GIF_OK) return util::fail("invalid GIF: {}", gif_error(gif->Error));
  if (gif->ImageCount <= 0) return util::fail("GIF has no frames");
  const uint32_t width = static_cast<uint32_t>(gif->SWidth);
  const uint32_t height = static_cast<uint32_t>(gif->SHeight);
  QZ_TRY(check_size(width, height));

  std::vector<uint8_t> canvas(size_t{width} * height * 4, 0);
  std::vector<ImageFrame> frames;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif.get(), i, &control);
    const ColorMapObject* colors = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (!colors) return util::fail("invalid GIF: frame {} has no colour table", i);

    std::vector<uint8_t> before;
    if (control.DisposalMode == DISPOSE_PREVIOUS) before = canvas;

    const int left = image.ImageDesc.Left;
    const int top = image.ImageDesc.Top;
    const int frame_width = image.ImageDesc.Width;
    const int frame_height = image.ImageDesc.Height;
    for (int y = 0; y < frame_height; ++y) {
      const int cy = top + y;
      if (cy < 0 || cy >= static_cast<int>(height)) continue;
      for (int x = 0; x < frame_width; ++x) {
        const int cx = left + x;
        if (cx < 0 || cx >= static_cast<int>(width)) continue;
        const int index = image.RasterBits[static_cast<size_t>(y) * frame_width + x];
        if (index == control.TransparentColor || index >= colors->ColorCount) continue;
        const GifColorType& c = colors->Colors[index];
        uint8_t* out = &canvas[(static_cast<size_t>(cy) * width + cx) * 4];
        out[0] = c.Blue;
        out[1] = c.Green;
        out[2] = c.Red;
        out[3] = 255;
      }
    }
    // Delays are in hundredths of a second.
    frames.push_back(ImageFrame{canvas, width, height, FrameDelay{static_cast<uint32_t>(control.DelayTime) * 10, 1}, 0, 0});

    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(top, 0); y < std::min<int>(top + frame_height, height); ++y) {
        for (int x = std::max(left, 0); x < std::min<int>(left + frame_width, width); ++x) {
          std::memset(&canvas[(static_cast<size_t>(y) * width + x) * 4], 0, 4);
        }
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = std::move(before);
    }
  }
  return frames;
}

}  // namespace duve::image_decoders
