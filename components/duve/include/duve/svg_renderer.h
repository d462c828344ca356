#pragma once
// Rasterises SVG documents: monochrome icons as alpha masks (the window tints
// them and keeps them in its sprite atlas) and full-colour images as
// one-frame `RenderImage`s.
//
//   SvgRenderer svg(assets);
//   auto mask = svg.render_alpha_mask({"icons/close.svg", {device_px(32), device_px(32)}}, std::nullopt);
//   auto image = svg.render_single_frame(bytes, 1.0f, /*to_bgra=*/true);
//
// The width of a target size decides the scale; the height follows the
// document's aspect ratio. A renderer is cheap to copy (it shares its asset
// source) and may be used from any thread; system fonts for text inside
// documents are loaded once per process, when the first document with text
// is rendered.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "duve/asset_source.h"
#include "duve/geometry.h"
#include "duve/render_image.h"
#include "duve/shared_string.h"
#include "duve/units.h"
#include "util/error.h"

namespace duve {

enum class SvgErrorKind {
  // Not a valid SVG document.
  Parse,
  // The computed pixel size is empty or too wide.
  InvalidSize,
  // Rasterising failed (out of memory, a size the rasteriser refuses).
  Render,
};
using SvgError = util::TypedError<SvgErrorKind>;

// How big to rasterise: to a target width (the height follows the document),
// or the document's own size times a factor.
struct SvgSize {
  enum class Kind : uint8_t { Target, ScaleFactor };

  Kind kind = Kind::ScaleFactor;
  Size<DevicePixels> target;
  float scale_factor = 1.0f;

  static SvgSize target_size(Size<DevicePixels> size) { return {Kind::Target, size, 1.0f}; }
  static SvgSize scaled(float factor) { return {Kind::ScaleFactor, {}, factor}; }
};

// Rows top to bottom, four bytes per pixel in red, green, blue, alpha order,
// colour premultiplied by alpha.
struct SvgPixmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// One byte of coverage per pixel, rows top to bottom.
struct AlphaMask {
  Size<DevicePixels> size;
  std::vector<uint8_t> bytes;
};

// An icon: its asset path and the size to rasterise it at.
struct RenderSvgParams {
  SharedString path;
  Size<DevicePixels> size;
};

class SvgRenderer {
 public:
  explicit SvgRenderer(std::shared_ptr<const AssetSource> assets);

  std::expected<SvgPixmap, SvgError> render_pixmap(std::span<const uint8_t> bytes, SvgSize size) const;

  // The icon's coverage at the requested width: from `bytes` when given,
  // otherwise from the asset source, where a missing path gives nothing.
  // Fails with "can't render at a zero size" when a side of the size is 0.
  util::Result<std::optional<AlphaMask>> render_alpha_mask(const RenderSvgParams& params,
                                                           std::optional<std::span<const uint8_t>> bytes) const;

  // The document at twice `scale_factor` as one still frame with scale factor
  // 2; with `to_bgra` the pixels become blue, green, red, alpha with the
  // premultiplication undone.
  std::expected<std::shared_ptr<const RenderImage>, SvgError> render_single_frame(std::span<const uint8_t> bytes,
                                                                                  float scale_factor,
                                                                                  bool to_bgra) const;

 private:
  std::shared_ptr<const AssetSource> assets_;
};

// Rewrites premultiplied RGBA pixels in place as straight BGRA.
void unpremultiply_to_bgra(std::span<uint8_t> rgba);

}  // namespace duve
