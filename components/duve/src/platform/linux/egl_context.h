#pragma once
// An OpenGL context without any display or window: Mesa's surfaceless EGL
// platform (llvmpipe when there is no GPU). It renders into framebuffer
// objects only; screenshots, benchmarks and the renderer tests use it.
//
//   auto context = QZ_TRY(EglContext::create_surfaceless(GlFlavor::Core33));
//   const GlApi& gl = context->gl();   // the context is current on this thread
//
// The context is made current on the creating thread and stays so; use it
// from that thread only. Dropping it releases the context and the display.

#include <memory>

#include "platform/linux/gl_api.h"
#include "util/error.h"

namespace duve::linux_platform {

class EglContext {
 public:
  // Fails when the EGL library lacks the surfaceless platform, when the
  // driver offers no context of the flavor, or when an entry point is missing.
  static util::Result<std::unique_ptr<EglContext>> create_surfaceless(GlFlavor flavor);

  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;
  ~EglContext();

  const GlApi& gl() const { return gl_; }
  const GlCapabilities& capabilities() const { return capabilities_; }
  // The driver's renderer string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  std::string renderer_name() const;

  // Makes the context current on the calling thread again.
  util::Result<void> make_current() const;

 private:
  EglContext() = default;

  void* display_ = nullptr;
  void* context_ = nullptr;
  GlApi gl_;
  GlCapabilities capabilities_;
};

}  // namespace duve::linux_platform
