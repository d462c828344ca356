#include "platform/linux/renderer_frame.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/linux/gpu_formats.h"
#include "util/fatal.h"
#include "util/log.h"

namespace duve::linux_platform {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

constexpr size_t align_up(size_t offset) {
  return (offset + kInstanceAlignment - 1) / kInstanceAlignment * kInstanceAlignment;
}

// Hands out space in the instance buffer at aligned offsets.
class InstanceWriter {
 public:
  explicit InstanceWriter(std::span<std::byte> buffer) : buffer_(buffer) {}

  // The aligned offset of `bytes` more bytes, or none when they do not fit.
  std::optional<size_t> reserve(size_t bytes) {
    size_t offset = align_up(end_);
    if (offset > buffer_.size() || bytes > buffer_.size() - offset) return std::nullopt;
    end_ = offset + bytes;
    return offset;
  }

  std::byte* at(size_t offset) { return buffer_.data() + offset; }
  size_t end() const { return end_; }

 private:
  std::span<std::byte> buffer_;
  size_t end_ = 0;
};

Bounds<ScaledPixels> clipped_bounds(const Path<ScaledPixels>& path) {
  Bounds<ScaledPixels> clipped = path.bounds.intersect(path.content_mask.bounds);
  clipped.size.width = max_of(clipped.size.width, ScaledPixels{});
  clipped.size.height = max_of(clipped.size.height, ScaledPixels{});
  return clipped;
}

Bounds<DevicePixels> rounded_out(const Bounds<ScaledPixels>& b) {
  const auto left = static_cast<int32_t>(std::floor(b.left().value));
  const auto top = static_cast<int32_t>(std::floor(b.top().value));
  const auto right = static_cast<int32_t>(std::ceil(b.right().value));
  const auto bottom = static_cast<int32_t>(std::ceil(b.bottom().value));
  return {{device_px(left), device_px(top)}, {device_px(right - left), device_px(bottom - top)}};
}

template <class T>
bool copy_batch(InstanceWriter& writer, PipelineKind pipeline, std::span<const T> records, FramePlan& plan,
                AtlasTextureId texture = {}) {
  static_assert(std::is_trivially_copyable_v<T>);
  auto offset = writer.reserve(records.size_bytes());
  if (!offset) return false;
  std::memcpy(writer.at(*offset), records.data(), records.size_bytes());
  plan.calls.push_back({pipeline, *offset, static_cast<uint32_t>(records.size()), texture});
  return true;
}

bool write_paths(InstanceWriter& writer, std::span<const Path<ScaledPixels>> paths, FramePlan& plan) {
  size_t vertex_count = 0;
  for (const auto& path : paths) vertex_count += path.vertices.size();
  auto offset = writer.reserve(vertex_count * sizeof(PathRasterizationVertex));
  if (!offset) return false;
  auto* vertices = reinterpret_cast<PathRasterizationVertex*>(writer.at(*offset));
  for (const auto& path : paths) {
    const Bounds<ScaledPixels> bounds = clipped_bounds(path);
    for (const auto& vertex : path.vertices) *vertices++ = {vertex.xy_position, vertex.st_position, path.color, bounds};
  }
  Bounds<ScaledPixels> united = clipped_bounds(paths.front());
  for (const auto& path : paths.subspan(1)) united = united.union_with(clipped_bounds(path));
  DrawCall raster{PipelineKind::PathsRasterization, *offset, static_cast<uint32_t>(vertex_count)};
  raster.region = rounded_out(united);
  plan.calls.push_back(raster);

  // Paths of one draw order are copied one by one; mixed orders as one
  // rectangle, so that each pixel of the paths texture lands once.
  std::vector<PathSprite> sprites;
  if (paths.front().order == paths.back().order) {
    for (const auto& path : paths) sprites.push_back({clipped_bounds(path)});
  } else {
    sprites.push_back({united});
  }
  return copy_batch(writer, PipelineKind::PathSprites, std::span<const PathSprite>(sprites), plan);
}

bool write_surfaces(InstanceWriter& writer, std::span<const Surface> surfaces, FramePlan& plan) {
  for (const Surface& surface : surfaces) {
    const auto* image = static_cast<const YCbCrImage*>(surface.image_buffer.get());
    if (image == nullptr || !image->is_consistent()) {
      QZ_ERROR("surface skipped: its frame is not a consistent 4:2:0 image");
      continue;
    }
    auto offset = writer.reserve(sizeof(SurfaceBounds));
    if (!offset) return false;
    const SurfaceBounds record{surface.bounds, surface.content_mask};
    std::memcpy(writer.at(*offset), &record, sizeof(record));
    plan.calls.push_back({PipelineKind::Surfaces, *offset, 1, {}, image});
  }
  return true;
}

}  // namespace

bool prepare_frame(const Scene& scene, std::span<std::byte> buffer, bool paths_texture_available, FramePlan& plan) {
  plan.calls.clear();
  plan.bytes_used = 0;
  InstanceWriter writer(buffer);
  BatchIterator batches = scene.batches();
  while (std::optional<PrimitiveBatch> batch = batches.next()) {
    bool fits = std::visit(
        Overloaded{
            [&](std::span<const Shadow> b) { return copy_batch(writer, PipelineKind::Shadows, b, plan); },
            [&](std::span<const Quad> b) { return copy_batch(writer, PipelineKind::Quads, b, plan); },
            [&](std::span<const Path<ScaledPixels>> b) {
              // Without pixels there is nothing to rasterise into; the rest of
              // the frame is still drawn.
              return !paths_texture_available || write_paths(writer, b, plan);
            },
            [&](std::span<const Underline> b) { return copy_batch(writer, PipelineKind::Underlines, b, plan); },
            [&](const SpriteBatch<MonochromeSprite>& b) {
              return copy_batch(writer, PipelineKind::MonochromeSprites, b.sprites, plan, b.texture_id);
            },
            [&](const SpriteBatch<SubpixelSprite>&) -> bool {
              util::fatal("subpixel sprites are not drawn on this platform");
            },
            [&](const SpriteBatch<PolychromeSprite>& b) {
              return copy_batch(writer, PipelineKind::PolychromeSprites, b.sprites, plan, b.texture_id);
            },
            [&](std::span<const Surface> b) { return write_surfaces(writer, b, plan); },
            [&](std::span<const TransparentHole> b) {
              return copy_batch(writer, PipelineKind::TransparentHoles, b, plan);
            },
        },
        *batch);
    if (!fits) return false;
  }
  plan.bytes_used = writer.end();
  return true;
}

std::string scene_too_large_message(const Scene& scene) {
  return fmt::format(
      "scene too large: {} paths, {} shadows, {} quads, {} holes, {} underlines, {} mono, {} poly, {} surfaces",
      scene.primitives<Path<ScaledPixels>>().size(), scene.primitives<Shadow>().size(), scene.primitives<Quad>().size(),
      scene.primitives<TransparentHole>().size(), scene.primitives<Underline>().size(),
      scene.primitives<MonochromeSprite>().size(), scene.primitives<PolychromeSprite>().size(),
      scene.primitives<Surface>().size());
}

}  // namespace duve::linux_platform
