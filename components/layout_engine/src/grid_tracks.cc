#include "grid_tracks.h"

#include <algorithm>
#include <limits>

namespace layout_engine::detail {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool is_flexible(const Track& t) { return t.sizing.max == TrackSizing::Max::Fraction; }
bool intrinsic_min(const Track& t) { return t.sizing.min != TrackSizing::Min::Fixed; }
bool intrinsic_max(const Track& t) {
  return t.sizing.max == TrackSizing::Max::MinContent || t.sizing.max == TrackSizing::Max::MaxContent ||
         t.sizing.max == TrackSizing::Max::Auto;
}

bool crosses_flexible(const std::vector<Track>& tracks, const TrackItem& item) {
  for (int k = item.start; k < item.end; ++k) {
    if (is_flexible(tracks[k])) return true;
  }
  return false;
}

float spanned(const std::vector<Track>& tracks, const TrackItem& item, float gap, bool limits) {
  float sum = gap * static_cast<float>(item.end - item.start - 1);
  for (int k = item.start; k < item.end; ++k) {
    const Track& t = tracks[k];
    sum += limits ? (t.limit == kInfinity ? t.base : t.limit) : t.base;
  }
  return sum;
}

// Shares `extra` equally among the tracks `affected` picks, into base sizes
// (first up to each track's growth limit, then beyond it for tracks whose
// maximum is content-sized, or all of them if none is) or into growth limits.
template <typename Pick>
void share(std::vector<Track>& tracks, const TrackItem& item, float extra, bool limits, Pick affected) {
  if (extra <= 0) return;
  auto room = [limits](const Track& t) {
    if (limits || t.limit == kInfinity) return kInfinity;
    return t.limit - t.base;
  };
  auto grow = [limits](Track& t, float by) {
    if (limits) t.limit = (t.limit == kInfinity ? t.base : t.limit) + by;
    else t.base += by;
  };
  while (extra > 0.0001f) {
    int count = 0;
    for (int k = item.start; k < item.end; ++k) count += affected(tracks[k]) && room(tracks[k]) > 0.0001f;
    if (count == 0) break;
    const float each = extra / static_cast<float>(count);
    for (int k = item.start; k < item.end; ++k) {
      Track& t = tracks[k];
      if (!affected(t) || room(t) <= 0.0001f) continue;
      const float by = std::min(each, room(t));
      grow(t, by);
      extra -= by;
    }
  }
  if (extra <= 0.0001f || limits) return;
  auto content_max = [](const Track& t) {
    return t.sizing.max == TrackSizing::Max::MaxContent || t.sizing.max == TrackSizing::Max::Auto;
  };
  int count = 0, content = 0;
  for (int k = item.start; k < item.end; ++k) {
    if (!affected(tracks[k])) continue;
    ++count;
    content += content_max(tracks[k]);
  }
  if (count == 0) return;
  for (int k = item.start; k < item.end; ++k) {
    Track& t = tracks[k];
    if (!affected(t) || (content > 0 && !content_max(t))) continue;
    t.base += extra / static_cast<float>(content > 0 ? content : count);
  }
}

// The size of one fr when `space` is shared by the flexible tracks in
// [start, end), tracks too large for their share keeping their base size.
float fr_size(const std::vector<Track>& tracks, int start, int end, float space) {
  std::vector<bool> inflexible(tracks.size(), false);
  for (;;) {
    float leftover = space, flex = 0;
    for (int k = start; k < end; ++k) {
      if (is_flexible(tracks[k]) && !inflexible[k]) flex += tracks[k].sizing.max_value;
      else leftover -= tracks[k].base;
    }
    const float fr = leftover / std::max(flex, 1.0f);
    bool changed = false;
    for (int k = start; k < end; ++k) {
      if (is_flexible(tracks[k]) && !inflexible[k] && tracks[k].base > fr * tracks[k].sizing.max_value) {
        inflexible[k] = true;
        changed = true;
      }
    }
    if (!changed) return std::max(fr, 0.0f);
  }
}

}  // namespace

float tracks_extent(const std::vector<Track>& tracks, float gap) {
  float sum = tracks.empty() ? 0.0f : gap * static_cast<float>(tracks.size() - 1);
  for (const Track& t : tracks) sum += t.base;
  return sum;
}

void size_tracks(std::vector<Track>& tracks, const std::vector<TrackItem>& items, TrackContributions& contributions,
                 AvailableSpace space, float gap, bool stretch_auto) {
  for (Track& t : tracks) {
    t.base = t.sizing.min == TrackSizing::Min::Fixed ? t.sizing.min_value : 0.0f;
    t.limit = t.sizing.max == TrackSizing::Max::Fixed ? t.sizing.max_value : kInfinity;
    t.limit = std::max(t.limit, t.base);
  }

  // Items in a single non-flexible track.
  for (std::size_t k = 0; k < items.size(); ++k) {
    const TrackItem& item = items[k];
    if (item.end - item.start != 1 || crosses_flexible(tracks, item)) continue;
    Track& t = tracks[item.start];
    switch (t.sizing.min) {
      case TrackSizing::Min::MinContent: t.base = std::max(t.base, contributions.min_content(k)); break;
      case TrackSizing::Min::MaxContent: t.base = std::max(t.base, contributions.max_content(k)); break;
      case TrackSizing::Min::Auto:
        t.base = std::max(t.base, space.kind == AvailableSpace::Kind::Definite ? contributions.minimum(k)
                                                                                : contributions.min_content(k));
        break;
      case TrackSizing::Min::Fixed: break;
    }
    float contribution = -1;
    if (t.sizing.max == TrackSizing::Max::MinContent) contribution = contributions.min_content(k);
    else if (t.sizing.max == TrackSizing::Max::MaxContent || t.sizing.max == TrackSizing::Max::Auto)
      contribution = contributions.max_content(k);
    if (contribution >= 0) t.limit = t.limit == kInfinity ? contribution : std::max(t.limit, contribution);
    t.limit = std::max(t.limit, t.base);
  }

  // Items spanning several non-flexible tracks, shortest spans first.
  std::vector<std::size_t> spanning;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k].end - items[k].start > 1 && !crosses_flexible(tracks, items[k])) spanning.push_back(k);
  }
  std::stable_sort(spanning.begin(), spanning.end(), [&](std::size_t a, std::size_t b) {
    return items[a].end - items[a].start < items[b].end - items[b].start;
  });
  for (std::size_t k : spanning) {
    const TrackItem& item = items[k];
    share(tracks, item, contributions.min_content(k) - spanned(tracks, item, gap, false), false, intrinsic_min);
    share(tracks, item, contributions.max_content(k) - spanned(tracks, item, gap, false), false,
          [](const Track& t) { return t.sizing.min == TrackSizing::Min::MaxContent; });
    for (int t = item.start; t < item.end; ++t) tracks[t].limit = std::max(tracks[t].limit, tracks[t].base);
    share(tracks, item, contributions.max_content(k) - spanned(tracks, item, gap, true), true, intrinsic_max);
  }

  // Items crossing flexible tracks grow the flexible tracks' intrinsic minimums.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TrackItem& item = items[i];
    float flex = 0;
    int count = 0;
    for (int k = item.start; k < item.end; ++k) {
      if (is_flexible(tracks[k]) && intrinsic_min(tracks[k])) {
        flex += tracks[k].sizing.max_value;
        ++count;
      }
    }
    if (count == 0) continue;
    const float extra = contributions.min_content(i) - spanned(tracks, item, gap, false);
    if (extra <= 0) continue;
    for (int k = item.start; k < item.end; ++k) {
      Track& t = tracks[k];
      if (!is_flexible(t) || !intrinsic_min(t)) continue;
      t.base += flex > 0 ? extra * t.sizing.max_value / flex : extra / static_cast<float>(count);
    }
  }
  for (Track& t : tracks) {
    if (t.limit == kInfinity || is_flexible(t)) t.limit = std::max(t.base, t.limit == kInfinity ? t.base : t.limit);
    t.limit = std::max(t.limit, t.base);
  }

  // Grow tracks towards their limits.
  const float gaps = tracks.empty() ? 0.0f : gap * static_cast<float>(tracks.size() - 1);
  if (space.kind == AvailableSpace::Kind::MaxContent) {
    for (Track& t : tracks) t.base = t.limit;
  } else if (space.kind == AvailableSpace::Kind::Definite) {
    float free = space.value - tracks_extent(tracks, gap);
    while (free > 0.0001f) {
      int growable = 0;
      for (const Track& t : tracks) growable += t.limit > t.base;
      if (growable == 0) break;
      const float share_each = free / static_cast<float>(growable);
      for (Track& t : tracks) {
        if (t.limit <= t.base) continue;
        const float grow = std::min(share_each, t.limit - t.base);
        t.base += grow;
        free -= grow;
      }
    }
  }

  // Flexible tracks.
  bool any_flexible = false;
  for (const Track& t : tracks) any_flexible |= is_flexible(t);
  if (any_flexible && space.kind != AvailableSpace::Kind::MinContent) {
    float fr = 0;
    if (space.kind == AvailableSpace::Kind::Definite) {
      fr = fr_size(tracks, 0, static_cast<int>(tracks.size()), space.value - gaps);
    } else {
      for (const Track& t : tracks) {
        if (is_flexible(t)) fr = std::max(fr, t.sizing.max_value > 1 ? t.base / t.sizing.max_value : t.base);
      }
      for (std::size_t k = 0; k < items.size(); ++k) {
        const TrackItem& item = items[k];
        if (!crosses_flexible(tracks, item)) continue;
        const float space_to_fill = contributions.max_content(k) - gap * static_cast<float>(item.end - item.start - 1);
        fr = std::max(fr, fr_size(tracks, item.start, item.end, space_to_fill));
      }
    }
    for (Track& t : tracks) {
      if (is_flexible(t)) t.base = std::max(t.base, fr * t.sizing.max_value);
    }
  }

  // Auto tracks take what is left.
  if (stretch_auto && space.kind == AvailableSpace::Kind::Definite) {
    const float free = space.value - tracks_extent(tracks, gap);
    int autos = 0;
    for (const Track& t : tracks) autos += t.sizing.max == TrackSizing::Max::Auto;
    if (free > 0 && autos > 0) {
      for (Track& t : tracks) {
        if (t.sizing.max == TrackSizing::Max::Auto) t.base += free / static_cast<float>(autos);
      }
    }
  }
}

}  // namespace layout_engine::detail
