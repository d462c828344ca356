// Paint operations: logical pixels in, device-pixel primitives in the next
// frame's scene, clipped to the content mask and faded by the element
// opacity. Glyphs, icons and images go through the sprite atlas first.

#include <algorithm>
#include <cmath>

#include "duve/window.h"

namespace duve {
namespace {

float clamped(float opacity) { return std::clamp(opacity, 0.0f, 1.0f); }

// Quarter-pixel position within a device pixel: 0 to 3, 0 when negative.
uint8_t subpixel_variant(float device) {
  float fraction = device - std::trunc(device);
  return saturating_cast<uint8_t>(std::floor(fraction * 4.0f));
}

Bounds<ScaledPixels> device_bounds(const Bounds<DevicePixels>& b) {
  return {{scaled_px(static_cast<float>(b.origin.x.value)), scaled_px(static_cast<float>(b.origin.y.value))},
          {scaled_px(static_cast<float>(b.size.width.value)), scaled_px(static_cast<float>(b.size.height.value))}};
}

// The glyph's tile, rasterised into the atlas on first use.
util::Result<AtlasTile> glyph_tile(TextSystem& text, PlatformAtlas& atlas, const GlyphRenderParams& params) {
  auto tile = atlas.get_or_insert_with(AtlasKey(params), [&]() -> AtlasBuilder::Result {
    auto bounds = text.raster_bounds(params);
    if (!bounds) return std::unexpected(std::move(bounds.error()));
    auto glyph = text.rasterize_glyph(params, *bounds);
    if (!glyph) return std::unexpected(std::move(glyph.error()));
    return AtlasBitmap::owned(glyph->size, std::move(glyph->bytes));
  });
  if (!tile) return std::unexpected(std::move(tile.error()));
  if (!*tile) {
    util::fatal(params.is_emoji ? "the atlas built no tile for an emoji" : "the atlas built no tile for a glyph");
  }
  return **tile;
}

}  // namespace

void Window::paint_quad(const PaintQuad& quad) {
  float s = scale_factor_;
  float opacity = clamped(element_opacity_);
  Quad q;
  q.border_style = quad.border_style;
  q.bounds = quad.bounds.scale(s);
  q.content_mask = content_mask().scale(s);
  q.background = quad.background.opacity(opacity);
  q.border_color = quad.border_color.opacity(opacity);
  q.corner_radii = quad.corner_radii.scale(s);
  q.border_widths = quad.border_widths.scale(s);
  next_frame_->scene.insert_primitive(q);
}

void Window::paint_shadows(Bounds<Pixels> bounds, Corners<Pixels> corner_radii, std::span<const BoxShadow> shadows) {
  float s = scale_factor_;
  float opacity = clamped(element_opacity_);
  ContentMask<ScaledPixels> mask = content_mask().scale(s);
  for (const BoxShadow& shadow : shadows) {
    Point<Pixels> origin{bounds.origin.x + shadow.offset.x - shadow.spread_radius,
                         bounds.origin.y + shadow.offset.y - shadow.spread_radius};
    Size<Pixels> size{bounds.size.width + shadow.spread_radius * 2.0f, bounds.size.height + shadow.spread_radius * 2.0f};
    Shadow primitive;
    primitive.blur_radius = shadow.blur_radius.scale(s);
    primitive.bounds = Bounds<Pixels>{origin, size}.scale(s);
    primitive.corner_radii = corner_radii.scale(s);
    primitive.content_mask = mask;
    primitive.color = shadow.color.opacity(opacity);
    next_frame_->scene.insert_primitive(primitive);
  }
}

void Window::insert_sprite_for_glyph(Point<Pixels> origin, const GlyphRenderParams&, const AtlasTile& tile,
                                     const Bounds<DevicePixels>& raster_bounds, Hsla color, bool subpixel) {
  float s = scale_factor_;
  Point<ScaledPixels> device = origin.scale(s);
  Bounds<ScaledPixels> bounds{
      {scaled_px(std::floor(device.x.value) + static_cast<float>(raster_bounds.origin.x.value)),
       scaled_px(std::floor(device.y.value) + static_cast<float>(raster_bounds.origin.y.value))},
      device_bounds(tile.bounds).size};
  MonochromeSprite sprite;
  sprite.bounds = bounds;
  sprite.content_mask = content_mask().scale(s);
  sprite.color = color.opacity(clamped(element_opacity_));
  sprite.tile = tile;
  sprite.transformation = TransformationMatrix::identity();
  if (subpixel) {
    SubpixelSprite sub;
    static_cast<MonochromeSprite&>(sub) = sprite;
    next_frame_->scene.insert_primitive(sub);
  } else {
    next_frame_->scene.insert_primitive(sprite);
  }
}

util::Result<void> Window::paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size,
                                       Hsla color) {
  float s = scale_factor_;
  Point<ScaledPixels> device = origin.scale(s);
  bool subpixel = false;
  if (platform_window_->background_appearance() == WindowBackgroundAppearance::Opaque &&
      platform_window_->is_subpixel_rendering_supported()) {
    TextRenderingMode mode = *text_rendering_mode_;
    if (mode == TextRenderingMode::PlatformDefault) {
      mode = text_system_->text_system().recommended_rendering_mode(font_id, font_size);
    }
    subpixel = mode == TextRenderingMode::Subpixel;
  }
  GlyphRenderParams params{font_id, glyph_id, font_size,
                           Point<uint8_t>{subpixel_variant(device.x.value), subpixel_variant(device.y.value)}, s,
                           false, subpixel};
  auto raster_bounds = text_system_->raster_bounds(params);
  if (!raster_bounds) return std::unexpected(std::move(raster_bounds.error()));
  if (raster_bounds->size.width.value == 0 || raster_bounds->size.height.value == 0) return {};
  auto tile = glyph_tile(text_system_->text_system(), *sprite_atlas_, params);
  if (!tile) return std::unexpected(std::move(tile.error()));
  insert_sprite_for_glyph(origin, params, *tile, *raster_bounds, color, subpixel);
  return {};
}

util::Result<void> Window::paint_emoji(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size) {
  float s = scale_factor_;
  GlyphRenderParams params{font_id, glyph_id, font_size, Point<uint8_t>{0, 0}, s, true, false};
  auto raster_bounds = text_system_->raster_bounds(params);
  if (!raster_bounds) return std::unexpected(std::move(raster_bounds.error()));
  if (raster_bounds->size.width.value == 0 || raster_bounds->size.height.value == 0) return {};
  auto tile = glyph_tile(text_system_->text_system(), *sprite_atlas_, params);
  if (!tile) return std::unexpected(std::move(tile.error()));
  Point<ScaledPixels> device = origin.scale(s);
  PolychromeSprite sprite;
  sprite.bounds = {{scaled_px(std::floor(device.x.value) + static_cast<float>(raster_bounds->origin.x.value)),
                    scaled_px(std::floor(device.y.value) + static_cast<float>(raster_bounds->origin.y.value))},
                   device_bounds(tile->bounds).size};
  sprite.content_mask = content_mask().scale(s);
  sprite.opacity = element_opacity_;
  sprite.tile = *tile;
  next_frame_->scene.insert_primitive(sprite);
  return {};
}

util::Result<void> Window::paint_image(Bounds<Pixels> bounds, Corners<Pixels> corner_radii,
                                       std::shared_ptr<const RenderImage> image, size_t frame_index, bool grayscale) {
  float s = scale_factor_;
  if (frame_index >= image->frames().size()) util::fatal("image frame index out of range");
  const ImageFrame& frame = image->frames()[frame_index];
  RenderImageParams key{image->id(), frame_index};
  auto tile = sprite_atlas_->get_or_insert_with(AtlasKey(key), [&]() -> AtlasBuilder::Result {
    Size<DevicePixels> size{device_px(static_cast<int32_t>(frame.width)), device_px(static_cast<int32_t>(frame.height))};
    return AtlasBitmap::borrowed(size, frame.bytes);
  });
  if (!tile) return std::unexpected(std::move(tile.error()));
  if (!*tile) util::fatal("the atlas built no tile for an image");
  Bounds<ScaledPixels> device = bounds.scale(s);
  PolychromeSprite sprite;
  sprite.grayscale = grayscale ? 1 : 0;
  sprite.opacity = element_opacity_;
  sprite.bounds = {{device.origin.x.floor(), device.origin.y.floor()},
                   {device.size.width.ceil(), device.size.height.ceil()}};
  sprite.content_mask = content_mask().scale(s);
  sprite.corner_radii = corner_radii.scale(s);
  sprite.tile = **tile;
  next_frame_->scene.insert_primitive(sprite);
  return {};
}

util::Result<void> Window::paint_svg(Bounds<Pixels> bounds, SharedString path,
                                     std::optional<std::span<const uint8_t>> bytes,
                                     TransformationMatrix transformation, Hsla color, App& app) {
  float s = scale_factor_;
  Bounds<ScaledPixels> device = bounds.scale(s);
  // Rendered at twice the displayed resolution.
  Size<DevicePixels> render_size{device_px(static_cast<int32_t>(std::ceil(device.size.width.value * 2.0f))),
                                 device_px(static_cast<int32_t>(std::ceil(device.size.height.value * 2.0f)))};
  RenderSvgParams params{std::move(path), render_size};
  auto tile = sprite_atlas_->get_or_insert_with(AtlasKey(params), [&]() -> AtlasBuilder::Result {
    if (render_size.width.value == 0 || render_size.height.value == 0) {
      return util::fail("can't render at a zero size");
    }
    auto mask = app.svg_renderer().render_alpha_mask(params, bytes);
    if (!mask) return std::unexpected(std::move(mask.error()));
    if (!*mask) return std::nullopt;
    return AtlasBitmap::owned((*mask)->size, std::move((*mask)->bytes));
  });
  if (!tile) return std::unexpected(std::move(tile.error()));
  if (!*tile) return {};
  const Bounds<DevicePixels>& t = (*tile)->bounds;
  float tile_w = static_cast<float>(t.size.width.value);
  float tile_h = static_cast<float>(t.size.height.value);
  MonochromeSprite sprite;
  sprite.bounds = {{scaled_px(std::round(device.origin.x.value + device.size.width.value / 2.0f - tile_w / 4.0f)),
                    scaled_px(std::round(device.origin.y.value + device.size.height.value / 2.0f - tile_h / 4.0f))},
                   {scaled_px(std::ceil(tile_w / 2.0f)), scaled_px(std::ceil(tile_h / 2.0f))}};
  sprite.content_mask = content_mask().scale(s);
  sprite.color = color.opacity(clamped(element_opacity_));
  sprite.tile = **tile;
  sprite.transformation = transformation;
  next_frame_->scene.insert_primitive(sprite);
  return {};
}

void Window::paint_path(Path<Pixels> path, Hsla color) {
  Background paint = solid_background(color).opacity(clamped(element_opacity_));
  next_frame_->scene.insert_primitive(std::move(path).for_scene(content_mask(), paint, scale_factor_));
}

void Window::paint_transparent_hole(Bounds<Pixels> bounds, Corners<Pixels> corner_radii) {
  float s = scale_factor_;
  TransparentHole hole;
  hole.bounds = bounds.scale(s);
  hole.content_mask = content_mask().scale(s);
  hole.corner_radii = corner_radii.scale(s);
  hole.background = Background{};
  hole.background.solid = Hsla{};
  next_frame_->scene.insert_primitive(hole);
}

bool Window::push_paint_layer(const Bounds<Pixels>& bounds) {
  Bounds<Pixels> clipped = bounds.intersect(content_mask().bounds);
  if (clipped.is_empty()) return false;
  next_frame_->scene.push_layer(clipped.scale(scale_factor_));
  return true;
}

}  // namespace duve
