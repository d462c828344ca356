#include "duve/svg_renderer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstring>

namespace duve {
namespace {

// A pixel width from this on is refused as an invalid size.
constexpr uint32_t kMaxWidth = uint32_t{1} << 29;
// Larger buffers are refused rather than attempted: an SVG can claim any size.
constexpr uint64_t kMaxBufferBytes = uint64_t{1} << 30;
// Size of a document that gives neither a size nor a view box.
constexpr double kDefaultDocumentSize = 100.0;

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
void unref_handle(RsvgHandle* h) { g_object_unref(h); }
using HandlePtr = std::unique_ptr<RsvgHandle, Deleter<RsvgHandle, unref_handle>>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;

std::string take_message(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

struct DocumentSize {
  double width;
  double height;
};

DocumentSize document_size(RsvgHandle* handle) {
  double width = 0.0, height = 0.0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return {width, height};
  // Relative or missing width and height: the view box gives the size.
  gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
  if (has_viewbox) return {viewbox.width, viewbox.height};
  return {kDefaultDocumentSize, kDefaultDocumentSize};
}

uint32_t to_pixels(double value) { return saturating_cast<uint32_t>(static_cast<float>(value)); }

}  // namespace

SvgRenderer::SvgRenderer(std::shared_ptr<const AssetSource> assets) : assets_(std::move(assets)) {}

std::expected<SvgPixmap, SvgError> SvgRenderer::render_pixmap(std::span<const uint8_t> bytes, SvgSize size) const {
  GError* error = nullptr;
  HandlePtr handle(rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error));
  if (!handle) return std::unexpected(SvgError(SvgErrorKind::Parse, take_message(error)));

  DocumentSize doc = document_size(handle.get());
  double scale = size.kind == SvgSize::Kind::Target
                     ? static_cast<double>(static_cast<float>(size.target.width.value) / static_cast<float>(doc.width))
                     : static_cast<double>(size.scale_factor);
  uint32_t width = to_pixels(doc.width * scale);
  uint32_t height = to_pixels(doc.height * scale);
  if (width == 0 || height == 0 || width >= kMaxWidth) {
    return std::unexpected(SvgError(SvgErrorKind::InvalidSize, "SVG has an invalid size"));
  }
  uint64_t buffer_bytes = uint64_t{width} * height * 4;
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(std::min<uint32_t>(width, INT32_MAX)));
  if (buffer_bytes > kMaxBufferBytes || stride < 0) {
    return std::unexpected(
        SvgError(SvgErrorKind::Render, fmt::format("SVG is too large to render: {} × {} pixels", width, height)));
  }

  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(SvgError(SvgErrorKind::Render, cairo_status_to_string(cairo_surface_status(surface.get()))));
  }
  {
    CairoPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    RsvgRectangle viewport{0.0, 0.0, doc.width, doc.height};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
      return std::unexpected(SvgError(SvgErrorKind::Render, take_message(error)));
    }
  }
  cairo_surface_flush(surface.get());

  // Cairo keeps each premultiplied pixel as one native 32-bit ARGB word.
  SvgPixmap pixmap{width, height, std::vector<uint8_t>(buffer_bytes)};
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  int surface_stride = cairo_image_surface_get_stride(surface.get());
  uint8_t* out = pixmap.rgba.data();
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * static_cast<size_t>(surface_stride);
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t argb;
      std::memcpy(&argb, row + x * 4, sizeof(argb));
      *out++ = static_cast<uint8_t>(argb >> 16);
      *out++ = static_cast<uint8_t>(argb >> 8);
      *out++ = static_cast<uint8_t>(argb);
      *out++ = static_cast<uint8_t>(argb >> 24);
    }
  }
  return pixmap;
}

util::Result<std::optional<AlphaMask>> SvgRenderer::render_alpha_mask(
    const RenderSvgParams& params, std::optional<std::span<const uint8_t>> bytes) const {
  if (params.size.width.value == 0 || params.size.height.value == 0) {
    return util::fail("can't render at a zero size");
  }
  auto rasterize = [&](std::span<const uint8_t> svg) -> util::Result<std::optional<AlphaMask>> {
    auto pixmap = render_pixmap(svg, SvgSize::target_size(params.size));
    if (!pixmap) return util::fail(std::move(pixmap.error()).error);
    AlphaMask mask;
    mask.size = {device_px(static_cast<int32_t>(pixmap->width)), device_px(static_cast<int32_t>(pixmap->height))};
    mask.bytes.resize(static_cast<size_t>(pixmap->width) * pixmap->height);
    for (size_t i = 0; i < mask.bytes.size(); ++i) mask.bytes[i] = pixmap->rgba[i * 4 + 3];
    return mask;
  };
  if (bytes) return rasterize(*bytes);

  auto asset = assets_->load(params.path);
  if (!asset) return util::fail(std::move(asset.error()));
  if (!*asset) return std::optional<AlphaMask>();
  return rasterize((*asset)->data());
}

std::expected<std::shared_ptr<const RenderImage>, SvgError> SvgRenderer::render_single_frame(
    std::span<const uint8_t> bytes, float scale_factor, bool to_bgra) const {
  // SVG images are rasterised at twice their nominal scale.
  auto pixmap = render_pixmap(bytes, SvgSize::scaled(scale_factor * 2.0f));
  if (!pixmap) return std::unexpected(std::move(pixmap.error()));
  if (to_bgra) unpremultiply_to_bgra(pixmap->rgba);
  std::vector<ImageFrame> frames;
  frames.push_back(ImageFrame{std::move(pixmap->rgba), pixmap->width, pixmap->height, {0, 1}, 0, 0});
  return RenderImage::create(std::move(frames), 2.0f);
}

void unpremultiply_to_bgra(std::span<uint8_t> rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    uint8_t r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
    if (a == 0) {
      rgba[i] = b;
      rgba[i + 2] = r;
      continue;
    }
    // In 32-bit floats: 128 / (128 / 255) is 254.99998, which truncates to 254.
    float alpha = static_cast<float>(a) / 255.0f;
    auto straight = [alpha](uint8_t c) { return static_cast<uint8_t>(std::min(static_cast<float>(c) / alpha, 255.0f)); };
    rgba[i] = straight(b);
    rgba[i + 1] = straight(g);
    rgba[i + 2] = straight(r);
  }
}

}  // namespace duve
