#pragma once
// A decoded image ready to be uploaded to the sprite atlas: its frames in
// order (one for still images), a process-unique id that keys its atlas
// tiles, and the scale factor it was rasterised at. Shared by reference count
// and immutable once made, so it can move freely between the background
// tasks that decode it and the main thread that paints it.
//
//   auto image = RenderImage::create({ImageFrame{std::move(bgra), w, h}}, 1.0f);

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace duve {

// How long a frame shows, as a ratio of milliseconds.
struct FrameDelay {
  uint32_t numerator = 0;
  uint32_t denominator = 1;

  bool operator==(const FrameDelay&) const = default;
};

struct ImageFrame {
  // Four bytes per pixel, rows top to bottom.
  std::vector<uint8_t> bytes;
  uint32_t width = 0;
  uint32_t height = 0;
  FrameDelay delay;
  uint32_t left = 0;
  uint32_t top = 0;
};

struct ImageId {
  uint64_t value = 0;

  auto operator<=>(const ImageId&) const = default;
};

class RenderImage {
 public:
  // Takes the next id of the process-wide counter (0, 1, 2, ...).
  static std::shared_ptr<const RenderImage> create(std::vector<ImageFrame> frames, float scale_factor) {
    static std::atomic<uint64_t> next_id{0};
    return std::shared_ptr<const RenderImage>(
        new RenderImage(ImageId{next_id.fetch_add(1, std::memory_order_relaxed)}, std::move(frames), scale_factor));
  }

  ImageId id() const { return id_; }
  const std::vector<ImageFrame>& frames() const { return frames_; }
  float scale_factor() const { return scale_factor_; }

 private:
  RenderImage(ImageId id, std::vector<ImageFrame> frames, float scale_factor)
      : id_(id), frames_(std::move(frames)), scale_factor_(scale_factor) {}

  ImageId id_;
  std::vector<ImageFrame> frames_;
  float scale_factor_;
};

}  // namespace duve
