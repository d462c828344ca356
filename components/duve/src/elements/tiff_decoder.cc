// TIFF through libtiff, read from memory; the first directory (page) is
// decoded through libtiff's RGBA reader, which handles every photometric
// interpretation it knows.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "elements/image_decoders.h"

namespace duve::image_decoders {
namespace {

struct Memory {
  std::span<const uint8_t> bytes;
  toff_t position = 0;
  std::string error;
};

tmsize_t read_proc(thandle_t handle, void* out, tmsize_t size) {
  auto* memory = static_cast<Memory*>(handle);
  if (size < 0 || memory->position >= memory->bytes.size()) return 0;
  size_t n = std::min<size_t>(static_cast<size_t>(size), memory->bytes.size() - memory->position);
  std::memcpy(out, memory->bytes.data() + memory->position, n);
  memory->position += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* memory = static_cast<Memory*>(handle);
  toff_t base = whence == SEEK_CUR ? memory->position : whence == SEEK_END ? memory->bytes.size() : 0;
  memory->position = base + offset;
  return memory->position;
}
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<Memory*>(handle)->bytes.size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* memory = static_cast<Memory*>(user);
  if (memory->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    memory->error = text;
  }
  return 1;
}
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct CloseTiff {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct FreeOptions {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

util::Result<std::vector<ImageFrame>> decode_tiff(std::span<const uint8_t> bytes) {
  Memory memory{bytes};
  std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &memory);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &memory);
  std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpenExt("image", "rm", &memory, read_proc, write_proc, seek_proc,
                                                          close_proc, size_proc, map_proc, unmap_proc, options.get()));
  if (!tiff) return util::fail("invalid TIFF: {}", memory.error);
  uint32_t width = 0;
  uint32_t height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  QZ_TRY(check_size(width, height));
  std::vector<uint32_t> packed(size_t{width} * height);
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, packed.data(), ORIENTATION_TOPLEFT, 0)) {
    return util::fail("invalid TIFF: {}", memory.error);
  }
  // Each value is 0xAABBGGRR, colour premultiplied by alpha; take the
  // channels out by value (not by the machine's byte order) and undo the
  // premultiplication.
  std::vector<uint8_t> bgra(packed.size() * 4);
  for (size_t i = 0; i < packed.size(); ++i) {
    const uint32_t p = packed[i];
    const uint32_t a = TIFFGetA(p);
    auto straight = [a](uint32_t c) -> uint8_t {
      if (a == 255) return static_cast<uint8_t>(c);
      if (a == 0) return 0;
      return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    };
    bgra[i * 4 + 0] = straight(TIFFGetB(p));
    bgra[i * 4 + 1] = straight(TIFFGetG(p));
    bgra[i * 4 + 2] = straight(TIFFGetR(p));
    bgra[i * 4 + 3] = static_cast<uint8_t>(a);
  }
  std::vector<ImageFrame> frames;
  frames.push_back(still_frame(std::move(bgra), width, height));
  return frames;
}

}  // namespace duve::image_decoders
