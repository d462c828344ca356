// JPEG through libjpeg(-turbo), decoding straight to BGRA. libjpeg reports
// fatal errors by calling `error_exit`, which must not return: we longjmp
// out of the C code, so nothing with a destructor may live between the
// setjmp and the library calls.
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "elements/image_decoders.h"

namespace duve::image_decoders {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void error_exit(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

void silence(j_common_ptr) {}

struct Decoded {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The pixel buffer is sized by `size_buffer` between reading the header and
// decoding, so the C part owns no C++ objects.
Decoded run(jpeg_decompress_struct& info, ErrorManager& errors, std::span<const uint8_t> bytes,
            std::vector<uint8_t>& pixels, std::string& size_error) {
  Decoded result;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return result;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  result.width = info.output_width;
  result.height = info.output_height;
  if (auto ok = check_size(result.width, result.height); !ok) {
    size_error = ok.error().message();
    jpeg_destroy_decompress(&info);
    return result;
  }
  pixels.resize(size_t{result.width} * result.height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + size_t{info.output_scanline} * result.width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  result.ok = true;
  return result;
}

}  // namespace

util::Result<std::vector<ImageFrame>> decode_jpeg(std::span<const uint8_t> bytes) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = error_exit;
  errors.base.output_message = silence;
  std::vector<uint8_t> pixels;
  std::string size_error;
  Decoded decoded = run(info, errors, bytes, pixels, size_error);
  if (!size_error.empty()) return util::fail(std::move(size_error));
  if (!decoded.ok) return util::fail("invalid JPEG: {}", errors.message);
  std::vector<ImageFrame> frames;
  frames.push_back(still_frame(std::move(pixels), decoded.width, decoded.height));
  return frames;
}

}  // namespace duve::image_decoders
