// Discarding a prepaint pass: everything the pass added to the next frame is
// cut back to where the frame stood before it.

#include "duve/window.h"
#include "util/fatal.h"

namespace duve {

namespace {

template <class T>
void truncate_to(std::vector<T>& list, size_t length) {
  if (length > list.size()) util::fatal("prepaint rolled back beyond its start");
  list.erase(list.begin() + static_cast<ptrdiff_t>(length), list.end());
}

}  // namespace

Window::PrepaintCheckpoint Window::prepaint_checkpoint() const {
  return {prepaint_index(), next_frame_->window_control_hitboxes.size(), next_frame_->focus};
}

void Window::rollback_prepaint(const PrepaintCheckpoint& checkpoint) {
  Frame& next = *next_frame_;
  const PrepaintIndex& index = checkpoint.index;
  truncate_to(next.hitboxes, index.hitboxes_index);
  truncate_to(next.window_control_hitboxes, checkpoint.window_control_hitboxes);
  truncate_to(next.tooltip_requests, index.tooltips_index);
  truncate_to(next.deferred_draws, index.deferred_draws_index);
  next.dispatch_tree.truncate(index.dispatch_tree_index);
  next.focus = checkpoint.focus;
  text_system_->truncate_layouts(index.line_layout_index);

  // States the pass took go back to the previous frame's store: a later
  // access finds them there, and the frame's end keeps only those accessed.
  if (index.accessed_element_states_index > next.accessed_element_states.size()) {
    util::fatal("prepaint rolled back beyond its start");
  }
  for (size_t i = index.accessed_element_states_index; i < next.accessed_element_states.size(); ++i) {
    auto it = next.element_states.find(next.accessed_element_states[i]);
    if (it == next.element_states.end()) continue;
    rendered_frame_->element_states.insert_or_assign(it->first, std::move(it->second));
    next.element_states.erase(it);
  }
  truncate_to(next.accessed_element_states, index.accessed_element_states_index);
}

}  // namespace duve
