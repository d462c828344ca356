#include "platform/linux/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <string_view>

namespace duve::linux_platform {
namespace {

util::Error egl_error(std::string_view what) {
  return util::Error::format("{} (EGL error 0x{:x})", what, eglGetError());
}

bool has_word(const char* list, std::string_view word) {
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    size_t end = rest.find(' ');
    if (rest.substr(0, end) == word) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

util::Result<std::unique_ptr<EglContext>> EglContext::create_surfaceless(GlFlavor flavor) {
  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_word(client_extensions, "EGL_MESA_platform_surfaceless")) {
    return util::fail("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless is missing)");
  }
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display == nullptr) return util::fail("EGL has no eglGetPlatformDisplayEXT");

  std::unique_ptr<EglContext> self(new EglContext());
  EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return util::fail(egl_error("no surfaceless EGL display"));
  EGLint major = 0;
  EGLint minor = 0;
  if (eglInitialize(display, &major, &minor) == EGL_FALSE) {
    return util::fail(egl_error("failed to initialise the surfaceless EGL display"));
  }
  self->display_ = display;

  const char* display_extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!has_word(display_extensions, "EGL_KHR_surfaceless_context") ||
      !has_word(display_extensions, "EGL_KHR_no_config_context")) {
    return util::fail("EGL display cannot make a context without a surface");
  }

  const bool es = flavor == GlFlavor::Es30;
  if (eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API) == EGL_FALSE) {
    return util::fail(egl_error(es ? "EGL has no OpenGL ES" : "EGL has no desktop OpenGL"));
  }
  const EGLint core_attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const EGLint es_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context =
      eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, es ? es_attributes : core_attributes);
  if (context == EGL_NO_CONTEXT) {
    return util::fail(
        egl_error(es ? "failed to create an OpenGL ES 3.0 context" : "failed to create an OpenGL 3.3 core context"));
  }
  self->context_ = context;
  QZ_TRY(self->make_current());

  self->gl_ =
      QZ_TRY_CONTEXT(GlApi::load([](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }),
                     "failed to load OpenGL");
  self->capabilities_ = self->gl_.query_capabilities(flavor);
  return self;
}

// The display stays initialised: EGL hands every caller the same display, so
// terminating it here would break the other contexts of the process.
EglContext::~EglContext() {
  if (display_ == nullptr || context_ == nullptr) return;
  if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
}

util::Result<void> EglContext::make_current() const {
  if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_FALSE) {
    return util::fail(egl_error("failed to make the EGL context current"));
  }
  return {};
}

std::string EglContext::renderer_name() const {
  const auto* name = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
  return name != nullptr ? name : "";
}

}  // namespace duve::linux_platform
