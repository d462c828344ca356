#pragma once
// The records the renderer builds itself (the scene's own records are copied
// as they are) and the vertex-attribute layout of every record the shaders
// read. Attributes point at the records' fields by offset, so the instance
// buffer holds the scene's bytes unchanged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "duve/background.h"
#include "duve/geometry.h"
#include "duve/units.h"

namespace duve::linux_platform {

// One corner of a path triangle, as the path rasterisation program reads it.
struct PathRasterizationVertex {
  Point<ScaledPixels> xy_position;
  Point<float> st_position;
  Background color;
  // The path's bounds clipped to its content mask.
  Bounds<ScaledPixels> bounds;
};

// A rectangle of the rasterised-paths texture copied onto the frame.
struct PathSprite {
  Bounds<ScaledPixels> bounds;
};

struct SurfaceBounds {
  Bounds<ScaledPixels> bounds;
  ContentMask<ScaledPixels> content_mask;
};

static_assert(std::is_standard_layout_v<PathRasterizationVertex> && sizeof(PathRasterizationVertex) == 104);
static_assert(offsetof(PathRasterizationVertex, st_position) == 8 && offsetof(PathRasterizationVertex, color) == 16 &&
              offsetof(PathRasterizationVertex, bounds) == 88);
static_assert(sizeof(PathSprite) == 16);
static_assert(sizeof(SurfaceBounds) == 32 && offsetof(SurfaceBounds, content_mask) == 16);

// How one shader input is read from a record.
enum class AttributeType : uint8_t { Float, Int, Uint };

struct VertexAttribute {
  uint32_t location;
  int32_t components;
  AttributeType type;
  size_t offset;
};

struct RecordLayout {
  size_t stride;
  // One record per instance (the unit square drawn once per record), or one
  // record per vertex.
  bool per_instance;
  std::span<const VertexAttribute> attributes;
};

// Location 0 of every program except path rasterisation is the corner of the
// unit square; the record's fields start at location 1.
inline constexpr uint32_t kUnitVertexLocation = 0;

RecordLayout shadow_layout();
RecordLayout quad_layout();
RecordLayout underline_layout();
RecordLayout monochrome_sprite_layout();
RecordLayout polychrome_sprite_layout();
RecordLayout path_rasterization_layout();
RecordLayout path_sprite_layout();
RecordLayout surface_layout();

}  // namespace duve::linux_platform
