#include "duve/scene.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

#include "util/fatal.h"

namespace duve {
namespace {

template <class T>
constexpr bool kIsSprite =
    std::is_same_v<T, MonochromeSprite> || std::is_same_v<T, SubpixelSprite> || std::is_same_v<T, PolychromeSprite>;

// (draw order, kind index) as one comparable number; an exhausted kind sorts
// after every primitive.
constexpr uint64_t batch_key(DrawOrder order, size_t kind) { return (uint64_t{order} << 8) | kind; }
constexpr uint64_t kExhausted = ~uint64_t{0};

// What a replayed range covers: the union of its primitives' clipped bounds
// and layer bounds (kept as edges, as it is grown once per primitive), and
// its lowest and highest order.
struct RangeExtent {
  float left = std::numeric_limits<float>::infinity();
  float top = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  float bottom = -std::numeric_limits<float>::infinity();
  DrawOrder lowest = std::numeric_limits<DrawOrder>::max();
  DrawOrder highest = 0;

  // Adds `b` as clipped by `clip`.
  void add(const Bounds<ScaledPixels>& b, const Bounds<ScaledPixels>& clip, DrawOrder order) {
    left = std::min(left, std::max(b.origin.x.value, clip.origin.x.value));
    top = std::min(top, std::max(b.origin.y.value, clip.origin.y.value));
    right = std::max(right, std::min(b.origin.x.value + b.size.width.value, clip.origin.x.value + clip.size.width.value));
    bottom =
        std::max(bottom, std::min(b.origin.y.value + b.size.height.value, clip.origin.y.value + clip.size.height.value));
    lowest = std::min(lowest, order);
    highest = std::max(highest, order);
  }

  Bounds<ScaledPixels> bounds() const {
    return {{scaled_px(left), scaled_px(top)}, {scaled_px(right - left), scaled_px(bottom - top)}};
  }
};

// The extent of a range whose layers open and close within it; none when a
// layer ends that the range did not open, or one it opened stays open.
std::optional<RangeExtent> extent_of(std::span<const PaintOperation> operations) {
  RangeExtent extent;
  size_t depth = 0;
  for (const PaintOperation& op : operations) {
    if (const auto* primitive = std::get_if<Primitive>(&op)) {
      std::visit([&](const auto& p) { extent.add(p.bounds, p.content_mask.bounds, p.order); }, *primitive);
    } else if (const auto* start = std::get_if<LayerStart>(&op)) {
      extent.add(start->bounds, start->bounds, start->order);
      ++depth;
    } else if (depth-- == 0) {
      return std::nullopt;
    }
  }
  if (depth != 0) return std::nullopt;
  return extent;
}

template <class F, size_t... I>
void for_each_kind(F&& f, std::index_sequence<I...>) {
  (f(std::integral_constant<size_t, I>{}), ...);
}

template <class F>
void for_each_kind(F&& f) {
  for_each_kind(std::forward<F>(f), std::make_index_sequence<kPrimitiveKindCount>{});
}

}  // namespace

void Scene::clear() {
  bounds_tree_.clear();
  paint_operations_.clear();
  layer_stack_.clear();
  std::apply([](auto&... lists) { (lists.clear(), ...); }, lists_);
}

void Scene::insert_primitive(Primitive primitive) {
  bool kept = std::visit(
      [&](auto& p) {
        using T = std::decay_t<decltype(p)>;
        Bounds<ScaledPixels> clipped = p.bounds.intersect(p.content_mask.bounds);
        if (clipped.is_empty()) return false;
        p.order = layer_stack_.empty() ? bounds_tree_.insert(clipped) : layer_stack_.back();
        if constexpr (std::is_same_v<T, Path<ScaledPixels>>) p.id = list<T>().size();
        list<T>().push_back(p);
        return true;
      },
      primitive);
  if (kept) paint_operations_.emplace_back(std::in_place_index<0>, std::move(primitive));
}

void Scene::push_layer(const Bounds<ScaledPixels>& bounds) {
  DrawOrder order = bounds_tree_.insert(bounds);
  layer_stack_.push_back(order);
  paint_operations_.emplace_back(LayerStart{bounds, order});
}

void Scene::pop_layer() {
  if (layer_stack_.empty()) util::fatal("scene layer popped without a matching push");
  layer_stack_.pop_back();
  paint_operations_.emplace_back(LayerEnd{});
}

void Scene::replay(PaintOperationRange range, const Scene& previous) {
  std::span<const PaintOperation> operations(previous.paint_operations_.data() + range.start, range.end - range.start);
  std::optional<RangeExtent> extent = layer_stack_.empty() ? extent_of(operations) : std::nullopt;
  if (!extent) {
    replay_each(operations);
    return;
  }
  if (extent->highest == 0) return;  // an empty range

  // Unsigned: when the range moves down the shift wraps around, and the
  // shifted orders still come out right.
  Bounds<ScaledPixels> covered = extent->bounds();
  DrawOrder shift = bounds_tree_.max_order_under(covered) + 1 - extent->lowest;
  for (const PaintOperation& op : operations) {
    if (const auto* primitive = std::get_if<Primitive>(&op)) {
      std::visit(
          [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            std::vector<T>& kind = list<T>();
            size_t index = kind.size();
            kind.push_back(p);
            T& copy = kind.back();
            copy.order += shift;
            if constexpr (std::is_same_v<T, Path<ScaledPixels>>) copy.id = index;
            paint_operations_.emplace_back(std::in_place_index<0>, std::in_place_type<T>, copy);
          },
          *primitive);
    } else if (const auto* start = std::get_if<LayerStart>(&op)) {
      paint_operations_.emplace_back(LayerStart{start->bounds, start->order + shift});
    } else {
      paint_operations_.emplace_back(LayerEnd{});
    }
  }
  bounds_tree_.file(covered, extent->highest + shift);
}

void Scene::replay_each(std::span<const PaintOperation> operations) {
  for (const PaintOperation& op : operations) {
    if (const auto* primitive = std::get_if<Primitive>(&op)) {
      insert_primitive(*primitive);
    } else if (const auto* start = std::get_if<LayerStart>(&op)) {
      push_layer(start->bounds);
    } else {
      pop_layer();
    }
  }
}

// Sorts a list stably by draw order (sprites then by tile) while moving each
// record once: positions are bucketed by order (orders are small numbers, at
// most one per primitive), sprite buckets not yet in tile order are sorted
// by tile, and the records are gathered in that order into `sorted`, which
// then trades storage with the list.
template <class T>
void sort_by_order(std::vector<T>& list, std::vector<T>& sorted, std::vector<uint32_t>& starts,
                   std::vector<uint32_t>& positions) {
  auto tile = [](const T& p) {
    if constexpr (kIsSprite<T>) {
      return p.tile.tile_id;
    } else {
      return TileId{0};
    }
  };
  auto in_order = [&](const T& a, const T& b) {
    return a.order != b.order ? a.order < b.order : tile(a) < tile(b);
  };
  if (std::is_sorted(list.begin(), list.end(), in_order)) return;

  DrawOrder max_order = 0;
  for (const T& p : list) max_order = std::max(max_order, p.order);
  // Counted two places up, summed, then advanced while placing: afterwards
  // order o's positions run from starts[o] to starts[o + 1].
  starts.assign(static_cast<size_t>(max_order) + 3, 0);
  for (const T& p : list) ++starts[p.order + 2];
  for (size_t i = 2; i < starts.size(); ++i) starts[i] += starts[i - 1];
  positions.resize(list.size());
  for (uint32_t i = 0; i < list.size(); ++i) positions[starts[list[i].order + 1]++] = i;
  if constexpr (kIsSprite<T>) {
    // A bucket out of tile order is sorted by tile, stably, a digit at a
    // time; digits the whole bucket shares (tile ids are small, so most of
    // them) cost one counting pass.
    constexpr uint32_t kDigitBits = 11, kDigits = 1u << kDigitBits;
    auto by_tile = [&](uint32_t a, uint32_t b) { return tile(list[a]) < tile(list[b]); };
    std::vector<uint32_t> moved;
    std::vector<uint32_t> counts(kDigits + 1);
    for (size_t order = 0; order <= max_order; ++order) {
      auto first = positions.begin() + starts[order], last = positions.begin() + starts[order + 1];
      if (std::is_sorted(first, last, by_tile)) continue;
      auto size = static_cast<uint32_t>(last - first);
      moved.resize(size);
      for (uint32_t shift = 0; shift < 32; shift += kDigitBits) {
        auto digit = [&](uint32_t index) { return (tile(list[index]) >> shift) & (kDigits - 1); };
        std::fill(counts.begin(), counts.end(), 0);
        for (auto it = first; it != last; ++it) ++counts[digit(*it) + 1];
        if (counts[digit(*first) + 1] == size) continue;
        for (uint32_t d = 1; d <= kDigits; ++d) counts[d] += counts[d - 1];
        for (auto it = first; it != last; ++it) moved[counts[digit(*it)]++] = *it;
        std::copy(moved.begin(), moved.end(), first);
      }
    }
  }

  sorted.clear();
  sorted.reserve(list.size());
  for (uint32_t index : positions) sorted.push_back(std::move(list[index]));
  list.swap(sorted);
  // What is left are moved-from records; the storage stays for next time.
  sorted.clear();
}

void Scene::finish() {
  [&]<size_t... K>(std::index_sequence<K...>) {
    (sort_by_order(std::get<K>(lists_), std::get<K>(sorted_lists_), sort_starts_, sort_positions_), ...);
  }(std::make_index_sequence<kPrimitiveKindCount>{});
}

std::optional<PrimitiveBatch> BatchIterator::next() {
  const auto& lists = scene_->lists_;

  std::array<uint64_t, kPrimitiveKindCount> keys;
  for_each_kind([&](auto kind) {
    constexpr size_t K = decltype(kind)::value;
    const auto& list = std::get<K>(lists);
    keys[K] = cursors_[K] < list.size() ? batch_key(list[cursors_[K]].order, K) : kExhausted;
  });

  size_t first = static_cast<size_t>(std::min_element(keys.begin(), keys.end()) - keys.begin());
  if (keys[first] == kExhausted) return std::nullopt;
  uint64_t limit = kExhausted;
  for (size_t k = 0; k < kPrimitiveKindCount; ++k) {
    if (k != first) limit = std::min(limit, keys[k]);
  }

  std::optional<PrimitiveBatch> batch;
  for_each_kind([&](auto kind) {
    constexpr size_t K = decltype(kind)::value;
    if (K != first) return;
    const auto& list = std::get<K>(lists);
    using T = typename std::decay_t<decltype(list)>::value_type;
    size_t start = cursors_[K];
    size_t end = start + 1;
    if constexpr (kIsSprite<T>) {
      AtlasTextureId texture = list[start].tile.texture_id;
      while (end < list.size() && batch_key(list[end].order, K) < limit && list[end].tile.texture_id == texture) {
        ++end;
      }
      batch.emplace(std::in_place_index<K>, SpriteBatch<T>{texture, {list.data() + start, end - start}});
    } else {
      while (end < list.size() && batch_key(list[end].order, K) < limit) ++end;
      batch.emplace(std::in_place_index<K>, std::span<const T>(list.data() + start, end - start));
    }
    cursors_[K] = end;
  });
  return batch;
}

}  // namespace duve
