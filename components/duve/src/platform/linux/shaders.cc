#include "platform/linux/shaders.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/linux/shader_sources.h"

namespace duve::linux_platform {

const std::array<PipelineDescriptor, kPipelineCount> kPipelineDescriptors{{
    {"paths_rasterization", "path_rasterization_vertex", "path_rasterization_fragment", Blending::PathRasterization,
     true},
    {"path_sprites", "path_sprite_vertex", "path_sprite_fragment", Blending::PathSprite, false},
    {"shadows", "shadow_vertex", "shadow_fragment", Blending::Standard, true},
    {"quads", "quad_vertex", "quad_fragment", Blending::Standard, true},
    {"transparent_holes", "quad_vertex", "hole_fragment", Blending::Off, true},
    {"underlines", "underline_vertex", "underline_fragment", Blending::Standard, true},
    {"monochrome_sprites", "monochrome_sprite_vertex", "monochrome_sprite_fragment", Blending::Standard, false},
    {"polychrome_sprites", "polychrome_sprite_vertex", "polychrome_sprite_fragment", Blending::Standard, true},
    {"surfaces", "surface_vertex", "surface_fragment", Blending::Standard, true},
}};

namespace {

constexpr std::string_view kVertexPrelude = R"glsl(
uniform ivec2 u_viewport_size;

vec4 to_device_position(vec2 position) {
  return vec4(position / vec2(u_viewport_size) * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
}

// Left, right, top and bottom distances inside a mask given as (x, y, width, height).
vec4 content_mask_distances(vec2 position, vec4 mask) {
  return vec4(position.x - mask.x, mask.x + mask.z - position.x, position.y - mask.y, mask.y + mask.w - position.y);
}

#if QZ_CLIP_DISTANCES
void set_clip_distances(vec4 distances) {
  gl_ClipDistance[0] = distances.x;
  gl_ClipDistance[1] = distances.y;
  gl_ClipDistance[2] = distances.z;
  gl_ClipDistance[3] = distances.w;
}
#else
out vec4 v_clip_distances;
void set_clip_distances(vec4 distances) { v_clip_distances = distances; }
#endif
)glsl";

constexpr std::string_view kFragmentPrelude = R"glsl(
uniform ivec2 u_viewport_size;
layout(location = 0) out vec4 out_color;

// The pixel's centre in top-left device coordinates.
vec2 pixel_position() { return vec2(gl_FragCoord.x, float(u_viewport_size.y) - gl_FragCoord.y); }

#if QZ_CLIP_DISTANCES
void clip_fragment() {}
#else
in vec4 v_clip_distances;
void clip_fragment() {
  if (any(lessThan(v_clip_distances, vec4(0.0)))) discard;
}
#endif
)glsl";

std::string version_header(ShaderStage stage, const GlCapabilities& caps) {
  std::string header;
  if (caps.flavor == GlFlavor::Core33) {
    header = "#version 330 core\n";
  } else {
    header = "#version 300 es\n";
    if (stage == ShaderStage::Vertex && caps.clip_distances)
      header += "#extension GL_EXT_clip_cull_distance : require\n";
    header += "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
  }
  header += fmt::format("#define QZ_CLIP_DISTANCES {}\n", caps.clip_distances ? 1 : 0);
  return header;
}

util::Result<GLuint> compile(const GlApi& gl, GLenum type, std::string_view name, const std::string& source) {
  GLuint shader = gl.CreateShader(type);
  const char* text = source.c_str();
  gl.ShaderSource(shader, 1, &text, nullptr);
  gl.CompileShader(shader);
  GLint ok = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
  gl.GetShaderInfoLog(shader, length, nullptr, log.data());
  gl.DeleteShader(shader);
  return util::fail("error compiling {}: {}", name, log.data());
}

}  // namespace

util::Result<std::string> assemble_shader(std::string_view function_name, const GlCapabilities& caps) {
  std::optional<ShaderFunction> function = find_shader_function(function_name);
  if (!function) return util::fail("no shader function named {}", function_name);
  std::string source = version_header(function->stage, caps);
  source += function->stage == ShaderStage::Vertex ? kVertexPrelude : kFragmentPrelude;
  source += kCommon;
  for (std::string_view snippet : function->snippets) source += snippet;
  return source;
}

util::Result<Pipeline> build_pipeline(const GlApi& gl, const GlCapabilities& caps,
                                      const PipelineDescriptor& descriptor) {
  auto vertex_function = find_shader_function(descriptor.vertex_function);
  if (!vertex_function || vertex_function->stage != ShaderStage::Vertex) {
    return util::fail("error locating vertex function {}", descriptor.vertex_function);
  }
  auto fragment_function = find_shader_function(descriptor.fragment_function);
  if (!fragment_function || fragment_function->stage != ShaderStage::Fragment) {
    return util::fail("error locating fragment function {}", descriptor.fragment_function);
  }

  GLuint vertex = QZ_TRY(compile(gl, GL_VERTEX_SHADER, descriptor.vertex_function,
                                 QZ_TRY(assemble_shader(descriptor.vertex_function, caps))));
  auto fragment_source = assemble_shader(descriptor.fragment_function, caps);
  auto fragment = fragment_source ? compile(gl, GL_FRAGMENT_SHADER, descriptor.fragment_function, *fragment_source)
                                  : util::Result<GLuint>(std::unexpected(fragment_source.error()));
  if (!fragment) {
    gl.DeleteShader(vertex);
    return std::unexpected(fragment.error());
  }

  GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertex);
  gl.AttachShader(program, *fragment);
  gl.LinkProgram(program);
  gl.DeleteShader(vertex);
  gl.DeleteShader(*fragment);
  GLint ok = GL_FALSE;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    gl.GetProgramInfoLog(program, length, nullptr, log.data());
    gl.DeleteProgram(program);
    return util::fail("could not create render pipeline state {}: {}", descriptor.label, log.data());
  }

  Pipeline pipeline{descriptor, program};
  pipeline.viewport_size = gl.GetUniformLocation(program, "u_viewport_size");
  pipeline.texture_size = gl.GetUniformLocation(program, "u_atlas_size");
  gl.UseProgram(program);
  if (GLint atlas = gl.GetUniformLocation(program, "u_atlas"); atlas >= 0) gl.Uniform1i(atlas, kAtlasTextureUnit);
  if (GLint luma = gl.GetUniformLocation(program, "u_luma"); luma >= 0) gl.Uniform1i(luma, kAtlasTextureUnit);
  if (GLint chroma = gl.GetUniformLocation(program, "u_chroma"); chroma >= 0) gl.Uniform1i(chroma, kChromaTextureUnit);
  gl.UseProgram(0);
  return pipeline;
}

void apply_blending(const GlApi& gl, Blending blending) {
  if (blending == Blending::Off) {
    gl.Disable(GL_BLEND);
    return;
  }
  gl.Enable(GL_BLEND);
  gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  switch (blending) {
    case Blending::Standard:
      gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
      break;
    case Blending::PathRasterization:
      gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case Blending::PathSprite:
      gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
      break;
    case Blending::Off:
      break;
  }
}

}  // namespace duve::linux_platform
