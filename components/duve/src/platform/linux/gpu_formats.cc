#include "platform/linux/gpu_formats.h"

#include <array>

#include "duve/primitives.h"

namespace duve::linux_platform {
namespace {

constexpr AttributeType F = AttributeType::Float;
constexpr AttributeType I = AttributeType::Int;
constexpr AttributeType U = AttributeType::Uint;

// The seven inputs of a `Background` stored at `base`, from `location` on:
// tag and colour space, solid colour, angle or pattern parameter, the two
// stop colours and their percentages.
constexpr std::array<VertexAttribute, 7> background_attributes(uint32_t location, size_t base) {
  return {{
      {location + 0, 2, U, base + offsetof(Background, tag)},
      {location + 1, 4, F, base + offsetof(Background, solid)},
      {location + 2, 1, F, base + offsetof(Background, gradient_angle_or_pattern_height)},
      {location + 3, 4, F, base + offsetof(Background, colors) + offsetof(LinearColorStop, color)},
      {location + 4, 1, F, base + offsetof(Background, colors) + offsetof(LinearColorStop, percentage)},
      {location + 5, 4, F,
       base + offsetof(Background, colors) + sizeof(LinearColorStop) + offsetof(LinearColorStop, color)},
      {location + 6, 1, F,
       base + offsetof(Background, colors) + sizeof(LinearColorStop) + offsetof(LinearColorStop, percentage)},
  }};
}

template <size_t A, size_t B>
constexpr std::array<VertexAttribute, A + B> join(const std::array<VertexAttribute, A>& a,
                                                  const std::array<VertexAttribute, B>& b) {
  std::array<VertexAttribute, A + B> out{};
  for (size_t i = 0; i < A; ++i) out[i] = a[i];
  for (size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

constexpr std::array<VertexAttribute, 5> kShadow{{
    {1, 1, F, offsetof(Shadow, blur_radius)},
    {2, 4, F, offsetof(Shadow, bounds)},
    {3, 4, F, offsetof(Shadow, corner_radii)},
    {4, 4, F, offsetof(Shadow, content_mask)},
    {5, 4, F, offsetof(Shadow, color)},
}};

constexpr auto kQuad = join(join(std::array<VertexAttribute, 3>{{
                                     {1, 1, U, offsetof(Quad, border_style)},
                                     {2, 4, F, offsetof(Quad, bounds)},
                                     {3, 4, F, offsetof(Quad, content_mask)},
                                 }},
                                 background_attributes(4, offsetof(Quad, background))),
                            std::array<VertexAttribute, 3>{{
                                {11, 4, F, offsetof(Quad, border_color)},
                                {12, 4, F, offsetof(Quad, corner_radii)},
                                {13, 4, F, offsetof(Quad, border_widths)},
                            }});

constexpr std::array<VertexAttribute, 5> kUnderline{{
    {1, 4, F, offsetof(Underline, bounds)},
    {2, 4, F, offsetof(Underline, content_mask)},
    {3, 4, F, offsetof(Underline, color)},
    {4, 1, F, offsetof(Underline, thickness)},
    {5, 1, U, offsetof(Underline, wavy)},
}};

constexpr std::array<VertexAttribute, 6> kMonochromeSprite{{
    {1, 4, F, offsetof(MonochromeSprite, bounds)},
    {2, 4, F, offsetof(MonochromeSprite, content_mask)},
    {3, 4, F, offsetof(MonochromeSprite, color)},
    {4, 4, I, offsetof(MonochromeSprite, tile) + offsetof(AtlasTile, bounds)},
    {5, 4, F, offsetof(MonochromeSprite, transformation) + offsetof(TransformationMatrix, rotation_scale)},
    {6, 2, F, offsetof(MonochromeSprite, transformation) + offsetof(TransformationMatrix, translation)},
}};

constexpr std::array<VertexAttribute, 6> kPolychromeSprite{{
    {1, 1, U, offsetof(PolychromeSprite, grayscale)},
    {2, 1, F, offsetof(PolychromeSprite, opacity)},
    {3, 4, F, offsetof(PolychromeSprite, bounds)},
    {4, 4, F, offsetof(PolychromeSprite, content_mask)},
    {5, 4, F, offsetof(PolychromeSprite, corner_radii)},
    {6, 4, I, offsetof(PolychromeSprite, tile) + offsetof(AtlasTile, bounds)},
}};

constexpr auto kPathRasterization = join(join(std::array<VertexAttribute, 2>{{
                                                  {0, 2, F, offsetof(PathRasterizationVertex, xy_position)},
                                                  {1, 2, F, offsetof(PathRasterizationVertex, st_position)},
                                              }},
                                              background_attributes(2, offsetof(PathRasterizationVertex, color))),
                                         std::array<VertexAttribute, 1>{{
                                             {9, 4, F, offsetof(PathRasterizationVertex, bounds)},
                                         }});

constexpr std::array<VertexAttribute, 1> kPathSprite{{{1, 4, F, offsetof(PathSprite, bounds)}}};

constexpr std::array<VertexAttribute, 2> kSurface{{
    {1, 4, F, offsetof(SurfaceBounds, bounds)},
    {2, 4, F, offsetof(SurfaceBounds, content_mask)},
}};

}  // namespace

RecordLayout shadow_layout() { return {sizeof(Shadow), true, kShadow}; }
RecordLayout quad_layout() { return {sizeof(Quad), true, kQuad}; }
RecordLayout underline_layout() { return {sizeof(Underline), true, kUnderline}; }
RecordLayout monochrome_sprite_layout() { return {sizeof(MonochromeSprite), true, kMonochromeSprite}; }
RecordLayout polychrome_sprite_layout() { return {sizeof(PolychromeSprite), true, kPolychromeSprite}; }
RecordLayout path_rasterization_layout() { return {sizeof(PathRasterizationVertex), false, kPathRasterization}; }
RecordLayout path_sprite_layout() { return {sizeof(PathSprite), true, kPathSprite}; }
RecordLayout surface_layout() { return {sizeof(SurfaceBounds), true, kSurface}; }

}  // namespace duve::linux_platform
