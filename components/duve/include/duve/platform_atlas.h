#pragma once
// The sprite atlas interface: where a window keeps the small bitmaps its
// scenes draw as sprites (glyph masks, monochrome icons, colour emoji and
// image frames). Each bitmap is rasterised once, on the first request for
// its key, packed into a large texture and referred to by a tile from then
// on.
//
//   auto tile = atlas.get_or_insert_with(AtlasKey{params}, [&]() -> util::Result<std::optional<AtlasBitmap>> {
//     auto [size, bytes] = QZ_TRY(text_system.rasterize_glyph(params, raster_bounds));
//     return AtlasBitmap::owned(size, std::move(bytes));
//   });
//
// The platform window owns its atlas (shared with its renderer); painting
// and drawing use it on the main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "duve/geometry.h"
#include "duve/text_system/platform_text_system.h"
#include "duve/primitives.h"
#include "duve/render_image.h"
#include "duve/svg_renderer.h"
#include "util/error.h"

namespace duve {

// One frame of a decoded image.
struct RenderImageParams {
  ImageId image_id;
  size_t frame_index = 0;

  constexpr bool operator==(const RenderImageParams&) const = default;
};

// What a tile is kept under: a glyph, an icon at a size, or an image frame.
using AtlasKey = std::variant<GlyphRenderParams, RenderSvgParams, RenderImageParams>;

// The kind of texture a key's bitmap lives in: colour for emoji and images,
// coverage for everything else.
inline AtlasTextureKind atlas_texture_kind(const AtlasKey& key) {
  if (const auto* glyph = std::get_if<GlyphRenderParams>(&key)) {
    if (glyph->is_emoji) return AtlasTextureKind::Polychrome;
    return glyph->subpixel_rendering ? AtlasTextureKind::Subpixel : AtlasTextureKind::Monochrome;
  }
  return std::holds_alternative<RenderImageParams>(key) ? AtlasTextureKind::Polychrome : AtlasTextureKind::Monochrome;
}

// Rows of `size.width` pixels, top row first: one coverage byte per pixel for
// monochrome keys, four bytes (blue, green, red, alpha; straight alpha) for
// polychrome ones. Either owned or borrowed from the caller for the duration
// of the call.
struct AtlasBitmap {
  Size<DevicePixels> size;
  std::variant<std::vector<uint8_t>, std::span<const uint8_t>> storage;

  static AtlasBitmap owned(Size<DevicePixels> size, std::vector<uint8_t> bytes) { return {size, std::move(bytes)}; }
  static AtlasBitmap borrowed(Size<DevicePixels> size, std::span<const uint8_t> bytes) { return {size, bytes}; }

  std::span<const uint8_t> bytes() const {
    if (const auto* v = std::get_if<std::vector<uint8_t>>(&storage)) return *v;
    return std::get<std::span<const uint8_t>>(storage);
  }
};

// A non-owning reference to the caller's builder, so that the lookups of a
// frame (one per glyph) cost no allocation.
class AtlasBuilder {
 public:
  using Result = util::Result<std::optional<AtlasBitmap>>;

  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, AtlasBuilder> && std::is_invocable_r_v<Result, F&>)
      AtlasBuilder(F&& f)  // NOLINT(google-explicit-constructor): built from lambdas at call sites
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object) -> Result { return (*static_cast<std::remove_reference_t<F>*>(object))(); }) {}

  Result operator()() const { return call_(object_); }

 private:
  void* object_;
  Result (*call_)(void*);
};

class PlatformAtlas {
 public:
  virtual ~PlatformAtlas() = default;

  // The key's tile. On the first request `build` runs once and answers with
  // the bitmap, with nothing (nothing is stored, nothing returned; the next
  // request builds again) or with an error (returned unchanged). The tile
  // has exactly the size of the bitmap.
  virtual util::Result<std::optional<AtlasTile>> get_or_insert_with(const AtlasKey& key, AtlasBuilder build) = 0;

  // Gives up the key's tile; a caller never asks for a removed key again.
  virtual void remove(const AtlasKey& key) = 0;
};

}  // namespace duve

template <>
struct std::hash<duve::RenderImageParams> {
  size_t operator()(const duve::RenderImageParams& p) const {
    return std::hash<uint64_t>{}(p.image_id.value) * 31 + p.frame_index;
  }
};

template <>
struct std::hash<duve::RenderSvgParams> {
  size_t operator()(const duve::RenderSvgParams& p) const {
    size_t h = duve::SharedStringHash{}(p.path);
    return (h * 31 + static_cast<uint32_t>(p.size.width.value)) * 31 + static_cast<uint32_t>(p.size.height.value);
  }
};

namespace duve {
inline bool operator==(const RenderSvgParams& a, const RenderSvgParams& b) {
  return a.path == b.path && a.size == b.size;
}
}  // namespace duve
