#include "platform/linux/egl_offscreen.h"

namespace duve::linux_platform {

util::Result<std::unique_ptr<EglOffscreenRenderer>> EglOffscreenRenderer::create(
    Size<DevicePixels> size, GlFlavor flavor, std::shared_ptr<InstanceBufferPool> pool) {
  std::unique_ptr<EglOffscreenRenderer> self(new EglOffscreenRenderer());
  self->context_ = QZ_TRY(EglContext::create_surfaceless(flavor));
  if (!pool) pool = std::make_shared<InstanceBufferPool>();
  self->renderer_ = QZ_TRY(GlRenderer::create(self->context_->gl(), self->context_->capabilities(), std::move(pool)));
  QZ_TRY(self->resize(size));
  return self;
}

EglOffscreenRenderer::~EglOffscreenRenderer() {
  if (context_) (void)context_->make_current();
  target_.reset();
  renderer_.reset();
}

util::Result<void> EglOffscreenRenderer::resize(Size<DevicePixels> size) {
  QZ_TRY(context_->make_current());
  target_.reset();
  target_ = QZ_TRY(GlFramebuffer::create(context_->gl(), size));
  renderer_->set_target_framebuffer(target_->framebuffer());
  renderer_->update_drawable_size(size);
  return {};
}

util::Result<RgbaImage> EglOffscreenRenderer::render(const Scene& scene) {
  QZ_TRY(context_->make_current());
  if (!renderer_->draw(scene)) return util::fail("the frame was not drawn: {}", scene_too_large_message(scene));
  return target_->read_rgba();
}

}  // namespace duve::linux_platform
