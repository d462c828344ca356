#pragma once
// The records a frame's scene is made of, in device pixels (`ScaledPixels`).
// The renderer copies them into its instance buffers as they are and its
// shaders read them field by field, so every record below is a plain
// standard-layout struct of 4-byte fields whose size and offsets are pinned by
// the static_asserts at the end of this file. Change one only together with
// the shaders.
//
// `order` is the draw order the scene gives a primitive when it is inserted
// (a larger order is drawn later, on top); painting code leaves it 0.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "duve/background.h"
#include "duve/color.h"
#include "duve/geometry.h"
#include "duve/style.h"
#include "duve/units.h"

namespace duve {

using DrawOrder = uint32_t;

enum class AtlasTextureKind : uint32_t { Monochrome = 0, Subpixel = 1, Polychrome = 2 };

struct AtlasTextureId {
  uint32_t index = 0;
  AtlasTextureKind kind = AtlasTextureKind::Monochrome;

  constexpr bool operator==(const AtlasTextureId&) const = default;
};

using TileId = uint32_t;

// A rectangle of a sprite atlas texture.
struct AtlasTile {
  AtlasTextureId texture_id;
  TileId tile_id = 0;
  uint32_t padding = 0;
  Bounds<DevicePixels> bounds;

  constexpr bool operator==(const AtlasTile&) const = default;
};

// A 2-D affine transformation: rotation and scale, then translation.
struct TransformationMatrix {
  float rotation_scale[2][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
  float translation[2] = {0.0f, 0.0f};

  static constexpr TransformationMatrix identity() { return {}; }
};

struct Shadow {
  DrawOrder order = 0;
  ScaledPixels blur_radius;
  Bounds<ScaledPixels> bounds;
  Corners<ScaledPixels> corner_radii;
  ContentMask<ScaledPixels> content_mask;
  Hsla color;
};

struct Quad {
  DrawOrder order = 0;
  BorderStyle border_style = BorderStyle::Solid;
  Bounds<ScaledPixels> bounds;
  ContentMask<ScaledPixels> content_mask;
  Background background;
  Hsla border_color;
  Corners<ScaledPixels> corner_radii;
  Edges<ScaledPixels> border_widths;
};

struct Underline {
  DrawOrder order = 0;
  uint32_t pad = 0;
  Bounds<ScaledPixels> bounds;
  ContentMask<ScaledPixels> content_mask;
  Hsla color;
  ScaledPixels thickness;
  uint32_t wavy = 0;
};

// A glyph or an icon: coverage from the atlas tinted with `color`.
struct MonochromeSprite {
  DrawOrder order = 0;
  uint32_t pad = 0;
  Bounds<ScaledPixels> bounds;
  ContentMask<ScaledPixels> content_mask;
  Hsla color;
  AtlasTile tile;
  TransformationMatrix transformation;
};

// A glyph rasterised with per-channel (subpixel) coverage; a list of its own.
struct SubpixelSprite : MonochromeSprite {};

// An image or a colour glyph.
struct PolychromeSprite {
  DrawOrder order = 0;
  uint32_t pad = 0;
  uint32_t grayscale = 0;  // a flag, 32 bits wide for the shaders
  float opacity = 1.0f;
  Bounds<ScaledPixels> bounds;
  ContentMask<ScaledPixels> content_mask;
  Corners<ScaledPixels> corner_radii;
  AtlasTile tile;
};

// A platform pixel buffer shown as is (video, captured content). The buffer
// is held by a counted reference until the scene is cleared; the platform
// layer gives it its type.
struct Surface {
  Bounds<ScaledPixels> bounds;
  ContentMask<ScaledPixels> content_mask;
  std::shared_ptr<const void> image_buffer;
  DrawOrder order = 0;
};

// A rounded rectangle the renderer makes fully transparent, so that a native
// view below the window's content shows through. Only bounds, content mask
// and corner radii are used; the rest of the quad stays zero.
struct TransparentHole : Quad {};

static_assert(sizeof(AtlasTextureId) == 8);
static_assert(sizeof(AtlasTile) == 32 && offsetof(AtlasTile, bounds) == 16);
static_assert(sizeof(TransformationMatrix) == 24);

static_assert(std::is_standard_layout_v<Shadow> && std::is_trivially_copyable_v<Shadow>);
static_assert(sizeof(Shadow) == 72);
static_assert(offsetof(Shadow, blur_radius) == 4 && offsetof(Shadow, bounds) == 8 &&
              offsetof(Shadow, corner_radii) == 24 && offsetof(Shadow, content_mask) == 40 &&
              offsetof(Shadow, color) == 56);

static_assert(std::is_standard_layout_v<Quad> && std::is_trivially_copyable_v<Quad>);
static_assert(sizeof(Quad) == 160);
static_assert(offsetof(Quad, border_style) == 4 && offsetof(Quad, bounds) == 8 && offsetof(Quad, content_mask) == 24 &&
              offsetof(Quad, background) == 40 && offsetof(Quad, border_color) == 112 &&
              offsetof(Quad, corner_radii) == 128 && offsetof(Quad, border_widths) == 144);

static_assert(std::is_standard_layout_v<Underline> && std::is_trivially_copyable_v<Underline>);
static_assert(sizeof(Underline) == 64);
static_assert(offsetof(Underline, bounds) == 8 && offsetof(Underline, content_mask) == 24 &&
              offsetof(Underline, color) == 40 && offsetof(Underline, thickness) == 56 &&
              offsetof(Underline, wavy) == 60);

static_assert(std::is_standard_layout_v<MonochromeSprite> && std::is_trivially_copyable_v<MonochromeSprite>);
static_assert(sizeof(MonochromeSprite) == 112);
static_assert(offsetof(MonochromeSprite, bounds) == 8 && offsetof(MonochromeSprite, content_mask) == 24 &&
              offsetof(MonochromeSprite, color) == 40 && offsetof(MonochromeSprite, tile) == 56 &&
              offsetof(MonochromeSprite, transformation) == 88);
static_assert(std::is_standard_layout_v<SubpixelSprite> && sizeof(SubpixelSprite) == sizeof(MonochromeSprite));

static_assert(std::is_standard_layout_v<PolychromeSprite> && std::is_trivially_copyable_v<PolychromeSprite>);
static_assert(sizeof(PolychromeSprite) == 96);
static_assert(offsetof(PolychromeSprite, grayscale) == 8 && offsetof(PolychromeSprite, opacity) == 12 &&
              offsetof(PolychromeSprite, bounds) == 16 && offsetof(PolychromeSprite, content_mask) == 32 &&
              offsetof(PolychromeSprite, corner_radii) == 48 && offsetof(PolychromeSprite, tile) == 64);

static_assert(std::is_standard_layout_v<TransparentHole> && sizeof(TransparentHole) == sizeof(Quad));

}  // namespace duve
