#pragma once
// Positions in the output of a frame being built. A cached view records the
// position before and after it prepaints and paints; a later frame replays
// what lies between them instead of drawing the view again.

#include <cstddef>

#include "duve/text_system/line_layout_cache.h"

namespace duve {

// Where the prepaint output stands: line layouts used, then the lengths of
// the hitboxes, tooltip requests, deferred draws, dispatch nodes and
// accessed element states.
struct PrepaintIndex {
  LineLayoutIndex line_layout_index;
  size_t hitboxes_index = 0;
  size_t tooltips_index = 0;
  size_t deferred_draws_index = 0;
  size_t dispatch_tree_index = 0;
  size_t accessed_element_states_index = 0;

  bool operator==(const PrepaintIndex&) const = default;
};

// Where the paint output stands: line layouts used, then the lengths of the
// scene's paint operations, mouse listeners, input handlers, cursor
// requests, accessed element states and the tab stops' history.
struct PaintIndex {
  LineLayoutIndex line_layout_index;
  size_t scene_index = 0;
  size_t mouse_listeners_index = 0;
  size_t input_handlers_index = 0;
  size_t cursor_styles_index = 0;
  size_t accessed_element_states_index = 0;
  size_t tab_handle_index = 0;

  bool operator==(const PaintIndex&) const = default;
};

template <class Index>
struct IndexRange {
  Index start;
  Index end;

  bool operator==(const IndexRange&) const = default;
};

}  // namespace duve
