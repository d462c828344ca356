#pragma once
// The CPU half of drawing a frame: walks the scene's batches in draw order,
// writes each batch's records into the instance buffer at the next 256-byte
// boundary and lists the draw calls that will read them. No GL is touched,
// so a frame whose data does not fit can be retried with a larger buffer
// before anything reaches the GPU.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "duve/scene.h"
#include "platform/linux/shaders.h"
#include "platform/linux/surface_image.h"

namespace duve::linux_platform {

inline constexpr size_t kInstanceAlignment = 256;

struct DrawCall {
  PipelineKind pipeline;
  // Where the call's records start in the instance buffer.
  size_t offset = 0;
  // Records: instances, or vertices for path rasterisation.
  uint32_t count = 0;
  // The atlas texture of a sprite batch.
  AtlasTextureId texture{};
  // The frame of a surface.
  const YCbCrImage* surface = nullptr;
  // Path rasterisation: the pixels the batch's sprites read (its clipped
  // bounds rounded out); only they are cleared and resolved.
  Bounds<DevicePixels> region;
};

struct FramePlan {
  std::vector<DrawCall> calls;
  // Bytes of the instance buffer in use: everything up to the last record.
  size_t bytes_used = 0;
};

// Fills `plan` from a finished scene. Returns false when the instance data
// does not fit in `buffer` (the plan is then incomplete). Path batches are
// skipped when `paths_texture_available` is false (a drawable without
// pixels), and so are surfaces whose frame is not a consistent 4:2:0 image.
bool prepare_frame(const Scene& scene, std::span<std::byte> buffer, bool paths_texture_available, FramePlan& plan);

// "scene too large: {} paths, {} shadows, ..." with the scene's list lengths.
std::string scene_too_large_message(const Scene& scene);

}  // namespace duve::linux_platform
