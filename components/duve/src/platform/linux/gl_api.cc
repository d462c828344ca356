#include "platform/linux/gl_api.h"

#include <algorithm>
#include <cstring>

namespace duve::linux_platform {

util::Result<GlApi> GlApi::load(const ProcLoader& loader) {
  GlApi api;
#define QZ_GL_LOAD(type, name)                           \
  api.name = reinterpret_cast<type>(loader("gl" #name)); \
  if (api.name == nullptr) return util::fail("missing OpenGL function gl" #name);
  QZ_GL_FUNCTIONS(QZ_GL_LOAD)
#undef QZ_GL_LOAD
  return api;
}

bool GlApi::has_extension(const char* name) const {
  GLint count = 0;
  GetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext != nullptr && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

GlCapabilities GlApi::query_capabilities(GlFlavor flavor) const {
  GlCapabilities caps;
  caps.flavor = flavor;
  caps.clip_distances = flavor == GlFlavor::Core33 || has_extension("GL_EXT_clip_cull_distance");
  GetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.max_texture_size);
  GetIntegerv(GL_MAX_SAMPLES, &caps.max_samples);
  caps.max_samples = std::max(caps.max_samples, 0);
  return caps;
}

}  // namespace duve::linux_platform
