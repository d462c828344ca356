#pragma once
// A colour framebuffer of its own (no window) that frames are drawn into and
// read back from: the off-screen target of screenshots and tests.
//
// Created, used and dropped with its context current.

#include <memory>

#include "duve/geometry.h"
#include "platform/linux/gl_api.h"
#include "platform/linux/rgba_image.h"
#include "util/error.h"

namespace duve::linux_platform {

class GlFramebuffer {
 public:
  static util::Result<std::unique_ptr<GlFramebuffer>> create(const GlApi& gl, Size<DevicePixels> size);

  GlFramebuffer(const GlFramebuffer&) = delete;
  GlFramebuffer& operator=(const GlFramebuffer&) = delete;
  ~GlFramebuffer();

  GLuint framebuffer() const { return framebuffer_; }
  Size<DevicePixels> size() const { return size_; }

  // Waits for drawing to finish and copies the pixels out, top row first.
  RgbaImage read_rgba() const;

 private:
  GlFramebuffer(const GlApi& gl, Size<DevicePixels> size) : gl_(gl), size_(size) {}

  GlApi gl_;
  Size<DevicePixels> size_;
  GLuint framebuffer_ = 0;
  GLuint renderbuffer_ = 0;
};

}  // namespace duve::linux_platform
