#include "platform/linux/gl_framebuffer.h"

#include <algorithm>
#include <cstring>

namespace duve::linux_platform {

util::Result<std::unique_ptr<GlFramebuffer>> GlFramebuffer::create(const GlApi& gl, Size<DevicePixels> size) {
  if (size.width.value < 1 || size.height.value < 1) {
    return util::fail("an off-screen target needs at least one pixel, not {}x{}", size.width.value, size.height.value);
  }
  std::unique_ptr<GlFramebuffer> self(new GlFramebuffer(gl, size));
  gl.GenRenderbuffers(1, &self->renderbuffer_);
  gl.BindRenderbuffer(GL_RENDERBUFFER, self->renderbuffer_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width.value, size.height.value);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  gl.GenFramebuffers(1, &self->framebuffer_);
  gl.BindFramebuffer(GL_FRAMEBUFFER, self->framebuffer_);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, self->renderbuffer_);
  GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    return util::fail("off-screen framebuffer of {}x{} pixels is incomplete (status 0x{:x})", size.width.value,
                      size.height.value, status);
  }
  return self;
}

GlFramebuffer::~GlFramebuffer() {
  if (framebuffer_ != 0) gl_.DeleteFramebuffers(1, &framebuffer_);
  if (renderbuffer_ != 0) gl_.DeleteRenderbuffers(1, &renderbuffer_);
}

RgbaImage GlFramebuffer::read_rgba() const {
  RgbaImage image{size_.width.value, size_.height.value, {}};
  const size_t row = static_cast<size_t>(image.width) * 4;
  image.pixels.resize(row * static_cast<size_t>(image.height));
  gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.ReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  // GL's rows run bottom to top.
  for (int32_t y = 0; y < image.height / 2; ++y) {
    std::swap_ranges(image.pixels.begin() + static_cast<ptrdiff_t>(y * row),
                     image.pixels.begin() + static_cast<ptrdiff_t>((y + 1) * row),
                     image.pixels.begin() + static_cast<ptrdiff_t>((image.height - 1 - y) * row));
  }
  return image;
}

}  // namespace duve::linux_platform
