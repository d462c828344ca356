#pragma once
// Sizing the tracks of one grid axis from their sizing functions and the
// contributions of the items placed in them.

#include <functional>
#include <vector>

#include "layout_engine/geometry.h"
#include "layout_engine/style.h"

namespace layout_engine::detail {

struct Track {
  TrackSizing sizing;
  float base = 0;
  float limit = 0;
  float offset = 0;  // from the content box's start, after alignment
};

struct TrackItem {
  int start = 0, end = 1;  // tracks spanned, end exclusive
  // The item's outer min-content / max-content / minimum contribution; called
  // lazily since each may lay the item out.
  std::function<float()> min_content;
  std::function<float()> max_content;
  std::function<float()> minimum;
};

// Sizes `tracks` in `space` (the content box's size on this axis, or the
// constraint it is sized under) with `gap` between tracks. `stretch_auto`
// grows auto tracks into leftover space (alignment `normal` or `stretch`).
void size_tracks(std::vector<Track>& tracks, const std::vector<TrackItem>& items, AvailableSpace space, float gap,
                 bool stretch_auto);

float tracks_extent(const std::vector<Track>& tracks, float gap);

}  // namespace layout_engine::detail
