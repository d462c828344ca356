#pragma once
// Sizing the tracks of one grid axis from their sizing functions and the
// contributions of the items placed in them.

#include <cstddef>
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
};

// The outer contributions of item k to the axis being sized. Each may lay the
// item out, so the sizing asks only for those it needs.
class TrackContributions {
 public:
  virtual float min_content(std::size_t item) = 0;
  virtual float max_content(std::size_t item) = 0;
  // The size below which the item cannot go (for `auto` minimums).
  virtual float minimum(std::size_t item) = 0;

 protected:
  ~TrackContributions() = default;
};

// Sizes `tracks` in `space` (the content box's size on this axis, or the
// constraint it is sized under) with `gap` between tracks. `stretch_auto`
// grows auto tracks into leftover space (alignment `normal` or `stretch`).
void size_tracks(std::vector<Track>& tracks, const std::vector<TrackItem>& items, TrackContributions& contributions,
                 AvailableSpace space, float gap, bool stretch_auto);

float tracks_extent(const std::vector<Track>& tracks, float gap);

}  // namespace layout_engine::detail
