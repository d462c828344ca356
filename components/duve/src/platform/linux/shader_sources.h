#pragma once
// The GLSL text of the shader functions. Each function is a list of snippets
// joined after a version header and a stage prelude (see shaders.cc); the
// snippets share the helpers in `kCommon`.

#include <optional>
#include <span>
#include <string_view>

namespace duve::linux_platform {

enum class ShaderStage : uint8_t { Vertex, Fragment };

struct ShaderFunction {
  std::string_view name;
  ShaderStage stage;
  std::span<const std::string_view> snippets;
};

// Helpers every function may call: colour conversion, fills, rounded-
// rectangle distances, the error-function approximation and dashes.
extern const std::string_view kCommon;

// The function called `name` ("quad_vertex", "hole_fragment", ...), if any.
std::optional<ShaderFunction> find_shader_function(std::string_view name);

}  // namespace duve::linux_platform
