#pragma once
// What a window's paint phase produces: every visible shadow, quad, path,
// underline, sprite and surface of the frame as a plain record in device
// pixels, with a draw order.
//
// Painting code adds primitives through the window's paint operations, which
// scale, apply opacity and the content mask, then call `insert_primitive`.
// When painting is done the window calls `finish`, and the renderer walks the
// scene with `batches()`, which hands out runs of one primitive kind (and,
// for sprites, one atlas texture) in an order that respects every draw order,
// so that each run is one draw call:
//
//   scene.finish();
//   BatchIterator it = scene.batches();
//   while (auto batch = it.next()) std::visit(draw, *batch);
//
// A scene lives for one frame: cleared when the window starts drawing,
// filled during paint (and by replaying cached views), finished once, then
// read. Draw orders are only comparable within one scene. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <variant>
#include <vector>

#include "duve/bounds_tree.h"
#include "duve/path.h"
#include "duve/primitives.h"

namespace duve {

// One primitive of any kind; the alternative index is the kind index, which
// breaks ties between kinds at equal draw orders.
using Primitive = std::variant<Shadow, Quad, Path<ScaledPixels>, Underline, MonochromeSprite, SubpixelSprite,
                               PolychromeSprite, Surface, TransparentHole>;

enum class PrimitiveKind : uint8_t {
  Shadow,
  Quad,
  Path,
  Underline,
  MonochromeSprite,
  SubpixelSprite,
  PolychromeSprite,
  Surface,
  TransparentHole,
};

inline constexpr size_t kPrimitiveKindCount = std::variant_size_v<Primitive>;

struct LayerStart {
  Bounds<ScaledPixels> bounds;
  // The order the layer's primitives took.
  DrawOrder order = 0;
};
struct LayerEnd {};

// One entry of the scene's record of what was painted, in paint order; the
// window replays a cached view's slice of it into the next frame's scene.
using PaintOperation = std::variant<Primitive, LayerStart, LayerEnd>;

// The range of paint operations one view produced.
struct PaintOperationRange {
  size_t start = 0;
  size_t end = 0;
};

template <class Sprite>
struct SpriteBatch {
  AtlasTextureId texture_id;
  std::span<const Sprite> sprites;
};

// A run of primitives of one kind (the alternative index is the kind index);
// sprite runs share one atlas texture.
using PrimitiveBatch =
    std::variant<std::span<const Shadow>, std::span<const Quad>, std::span<const Path<ScaledPixels>>,
                 std::span<const Underline>, SpriteBatch<MonochromeSprite>, SpriteBatch<SubpixelSprite>,
                 SpriteBatch<PolychromeSprite>, std::span<const Surface>, std::span<const TransparentHole>>;

class BatchIterator;

class Scene {
 public:
  // Empties every list, the paint operations, the layer stack and the bounds
  // tree, releasing path vertices and surface buffers; storage is kept.
  void clear();

  // Clips the primitive by its content mask and drops it, taking no draw
  // order, when nothing is left; otherwise gives it the open layer's order
  // (or one from the bounds tree) and records it. A path also gets its id.
  void insert_primitive(Primitive primitive);

  // Opens a layer over `bounds` (already clipped and scaled, not empty):
  // every primitive inserted until `pop_layer` takes the layer's order.
  void push_layer(const Bounds<ScaledPixels>& bounds);
  void pop_layer();

  // Inserts again, in order, the operations `range` of a previous scene.
  // The range already holds orders that keep its overlapping primitives in
  // paint order, so it is not ordered primitive by primitive: its orders are
  // shifted as one block above everything in this scene under the range's
  // bounds, and those bounds are filed once under the block's highest order.
  // Inside an open layer every primitive is inserted again one by one.
  void replay(PaintOperationRange range, const Scene& previous);

  // Sorts each list by draw order, stably; sprites by draw order, then tile.
  void finish();

  // Walks a finished scene in batches.
  BatchIterator batches() const;

  template <class T>
  const std::vector<T>& primitives() const {
    return std::get<std::vector<T>>(lists_);
  }
  const std::vector<PaintOperation>& paint_operations() const { return paint_operations_; }
  size_t paint_operation_count() const { return paint_operations_.size(); }

 private:
  friend class BatchIterator;

  template <class T>
  std::vector<T>& list() {
    return std::get<std::vector<T>>(lists_);
  }

  void replay_each(std::span<const PaintOperation> operations);

  using Lists = std::tuple<std::vector<Shadow>, std::vector<Quad>, std::vector<Path<ScaledPixels>>,
                           std::vector<Underline>, std::vector<MonochromeSprite>, std::vector<SubpixelSprite>,
                           std::vector<PolychromeSprite>, std::vector<Surface>, std::vector<TransparentHole>>;

  BoundsTree bounds_tree_;
  std::vector<PaintOperation> paint_operations_;
  std::vector<DrawOrder> layer_stack_;
  Lists lists_;
  // Working storage of `finish`, kept from frame to frame: bucket starts,
  // positions in sorted order, and a list per kind to gather into.
  std::vector<uint32_t> sort_starts_;
  std::vector<uint32_t> sort_positions_;
  Lists sorted_lists_;
};

// Hands out the batches of a finished scene. Each step takes the kind whose
// next primitive has the smallest (draw order, kind index) and extends the
// batch while the following primitives of that kind stay below the next
// primitive of any other kind (and, for sprites, share the first one's
// texture). Equal orders therefore come out in kind order.
class BatchIterator {
 public:
  explicit BatchIterator(const Scene& scene) : scene_(&scene) {}

  std::optional<PrimitiveBatch> next();

 private:
  const Scene* scene_;
  std::array<size_t, kPrimitiveKindCount> cursors_{};
};

inline BatchIterator Scene::batches() const { return BatchIterator(*this); }

}  // namespace duve
