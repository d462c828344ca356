#include "duve/scene.h"

#include <algorithm>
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
  layer_stack_.push_back(bounds_tree_.insert(bounds));
  paint_operations_.emplace_back(LayerStart{bounds});
}

void Scene::pop_layer() {
  if (layer_stack_.empty()) util::fatal("scene layer popped without a matching push");
  layer_stack_.pop_back();
  paint_operations_.emplace_back(LayerEnd{});
}

void Scene::replay(PaintOperationRange range, const Scene& previous) {
  for (size_t i = range.start; i < range.end; ++i) {
    const PaintOperation& op = previous.paint_operations_[i];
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
// most one per primitive), sprite buckets are ordered by tile, and the
// records are gathered in that order.
template <class T>
void sort_by_order(std::vector<T>& list) {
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
  std::vector<uint32_t> starts(static_cast<size_t>(max_order) + 2, 0);
  for (const T& p : list) ++starts[p.order + 1];
  for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
  std::vector<uint32_t> positions(list.size());
  std::vector<uint32_t> next = starts;
  for (uint32_t i = 0; i < list.size(); ++i) positions[next[list[i].order]++] = i;
  if constexpr (kIsSprite<T>) {
    for (size_t order = 0; order + 1 < starts.size(); ++order) {
      auto first = positions.begin() + starts[order], last = positions.begin() + starts[order + 1];
      std::stable_sort(first, last, [&](uint32_t a, uint32_t b) { return tile(list[a]) < tile(list[b]); });
    }
  }

  std::vector<T> sorted;
  sorted.reserve(list.size());
  for (uint32_t index : positions) sorted.push_back(std::move(list[index]));
  list.swap(sorted);
}

void Scene::finish() {
  std::apply([](auto&... lists) { (sort_by_order(lists), ...); }, lists_);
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
