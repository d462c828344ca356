#pragma once
// Renders scenes without any display: a surfaceless EGL context, a renderer
// and a framebuffer of its own, with the frame read back as pixels. What a
// screenshot of a window that has no screen is made with.
//
//   auto offscreen = QZ_TRY(EglOffscreenRenderer::create({device_px(800), device_px(600)}));
//   paint(scene, offscreen->atlas());
//   RgbaImage frame = QZ_TRY(offscreen->render(scene));
//   QZ_TRY(write_png("frame.png", frame));
//
// Use from the creating thread only.

#include <memory>

#include "duve/scene.h"
#include "platform/linux/egl_context.h"
#include "platform/linux/gl_framebuffer.h"
#include "platform/linux/renderer.h"
#include "util/error.h"

namespace duve::linux_platform {

class EglOffscreenRenderer {
 public:
  // A new pool is made when none is given.
  static util::Result<std::unique_ptr<EglOffscreenRenderer>> create(Size<DevicePixels> size,
                                                                    GlFlavor flavor = GlFlavor::Core33,
                                                                    std::shared_ptr<InstanceBufferPool> pool = nullptr);
  ~EglOffscreenRenderer();

  // Draws the finished scene and reads the frame back; fails when the frame
  // was abandoned (its instance data outgrew the pool's limit).
  util::Result<RgbaImage> render(const Scene& scene);
  util::Result<void> resize(Size<DevicePixels> size);

  PlatformAtlas& atlas() { return *renderer_->atlas(); }
  GlRenderer& renderer() { return *renderer_; }
  EglContext& context() { return *context_; }

 private:
  EglOffscreenRenderer() = default;

  // Declared first so that it is dropped last: the others need it current.
  std::unique_ptr<EglContext> context_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<GlFramebuffer> target_;
};

}  // namespace duve::linux_platform
