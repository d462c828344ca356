#pragma once
// The renderer's nine pipelines: a linked GL program per (vertex function,
// fragment function) pair with its blending and clipping, built once per
// context from the GLSL functions of shader_sources.
//
// Texture units follow the argument slots of the shader interface: sprite
// atlases, the paths texture and the luma plane on unit 4, the chroma plane
// on unit 5.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux/gl_api.h"
#include "util/error.h"

namespace duve::linux_platform {

inline constexpr GLenum kAtlasTextureUnit = 4;
inline constexpr GLenum kChromaTextureUnit = 5;

enum class PipelineKind : uint8_t {
  PathsRasterization,
  PathSprites,
  Shadows,
  Quads,
  TransparentHoles,
  Underlines,
  MonochromeSprites,
  PolychromeSprites,
  Surfaces,
};
inline constexpr size_t kPipelineCount = 9;

enum class Blending : uint8_t {
  // Source over, straight alpha in, destination alpha kept additive.
  Standard,
  // Premultiplied colour accumulated into the paths texture.
  PathRasterization,
  // Premultiplied colour over the frame.
  PathSprite,
  // The fragment's value replaces the pixel.
  Off,
};

struct PipelineDescriptor {
  std::string_view label;
  std::string_view vertex_function;
  std::string_view fragment_function;
  Blending blending;
  // Whether the vertex function writes the content mask as clip distances.
  bool clips;
};

// In creation order.
extern const std::array<PipelineDescriptor, kPipelineCount> kPipelineDescriptors;

struct Pipeline {
  PipelineDescriptor descriptor;
  GLuint program = 0;
  GLint viewport_size = -1;
  // The atlas (or surface texture) size, where the program reads one.
  GLint texture_size = -1;
};

// The GLSL text of one function for the context: version header, stage
// prelude, the common helpers and the function's snippets.
util::Result<std::string> assemble_shader(std::string_view function_name, const GlCapabilities& caps);

// Compiles and links the pipeline's program. Fails with "error locating
// vertex function {name}", "error locating fragment function {name}" or the
// compiler's or linker's log.
util::Result<Pipeline> build_pipeline(const GlApi& gl, const GlCapabilities& caps,
                                      const PipelineDescriptor& descriptor);

// Sets the blend state of `blending` on the current context.
void apply_blending(const GlApi& gl, Blending blending);

}  // namespace duve::linux_platform
