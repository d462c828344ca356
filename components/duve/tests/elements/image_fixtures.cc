#include "image_fixtures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace duve::testing {

std::vector<uint8_t> encode_png(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
    return {};
  }
  out.resize(size);
  return out;
}

std::vector<uint8_t> encode_jpeg(Rgba colour, uint32_t width, uint32_t height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(width * 3);
  for (uint32_t x = 0; x < width; ++x) {
    row[x * 3] = colour.r;
    row[x * 3 + 1] = colour.g;
    row[x * 3 + 2] = colour.b;
  }
  while (info.next_scanline < height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

namespace {
int write_gif(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}
}  // namespace

std::vector<uint8_t> encode_gif(const std::vector<Rgba>& frame_colours, const std::vector<int>& delays_cs,
                                uint32_t width, uint32_t height) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_gif, &error);
  EGifSetGifVersion(gif, true);
  GifColorType colours[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  ColorMapObject* global = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 2, 0, global);
  for (size_t i = 0; i < frame_colours.size(); ++i) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delays_cs[i];
    control.TransparentColor = 0;
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    // Index 0 transparent, index 1 the frame's colour.
    GifColorType local[2] = {{0, 0, 0}, {frame_colours[i].r, frame_colours[i].g, frame_colours[i].b}};
    ColorMapObject* map = GifMakeMapObject(2, local);
    EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, map);
    std::vector<GifPixelType> row(width, 1);
    for (uint32_t y = 0; y < height; ++y) {
      // The very first pixel of every frame is transparent.
      row[0] = y == 0 ? 0 : 1;
      EGifPutLine(gif, row.data(), static_cast<int>(width));
    }
    GifFreeMapObject(map);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(global);
  return out;
}

std::vector<uint8_t> encode_webp(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height) {
  uint8_t* output = nullptr;
  size_t size = WebPEncodeLosslessRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), static_cast<int>(width),
                                       static_cast<int>(height), static_cast<int>(width * 4), &output);
  std::vector<uint8_t> out(output, output + size);
  WebPFree(output);
  return out;
}

std::vector<uint8_t> encode_animated_webp(const std::vector<Rgba>& frame_colours, const std::vector<int>& durations_ms,
                                          uint32_t width, uint32_t height) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(static_cast<int>(width), static_cast<int>(height), &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (size_t i = 0; i < frame_colours.size(); ++i) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    std::vector<Rgba> pixels(width * height, frame_colours[i]);
    WebPPictureImportRGBA(&picture, reinterpret_cast<const uint8_t*>(pixels.data()), static_cast<int>(width * 4));
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += durations_ms[i];
  }
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  std::vector<uint8_t> out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

std::vector<uint8_t> encode_tiff(const std::vector<Rgba>& pixels, uint32_t width, uint32_t height,
                                 const std::string& scratch_path) {
  TIFF* tiff = TIFFOpen(scratch_path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  for (uint32_t y = 0; y < height; ++y) {
    TIFFWriteScanline(tiff, const_cast<Rgba*>(pixels.data() + y * width), y, 0);
  }
  TIFFClose(tiff);
  std::ifstream in(scratch_path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace duve::testing
