#pragma once
// Files dropped onto a window from a file manager, as the framework's file
// drop events.
//
// The display layer reports a drop only once the user lets go: a begin,
// one path per dropped file, and a completion (SDL's DROPBEGIN, DROPFILE and
// DROPCOMPLETE). At the completion the window hands over the pointer
// position, and the whole drag is played to the framework at once: `Entered`
// with the paths, `Pending` at the same position, `Submit`, `Exited`. A drop
// without files (dragged text) is refused and sends nothing; so is one the
// window has no input callback for.
//
//   case SDL_DROPBEGIN:    drop.begin(); break;
//   case SDL_DROPFILE:     drop.file(e.drop.file); SDL_free(e.drop.file); break;
//   case SDL_DROPCOMPLETE: drop.complete(pointer_position(), [&](PlatformInput in) { return send(in); });
//
// `files_dragged` is true only while a drag's events are being delivered;
// the window keeps its own synthetic mouse drags off meanwhile. Main thread
// only.

#include <functional>
#include <string_view>

#include "duve/geometry.h"
#include "duve/platform/input.h"

namespace duve::linux_platform {

class FileDrop {
 public:
  // Delivers one event to the window; false when it has no input callback.
  using Send = std::function<bool(PlatformInput)>;

  // A new drop starts; files of an unfinished earlier one are forgotten.
  void begin();
  // One dropped file. Paths are kept byte for byte: file names need not be
  // UTF-8.
  void file(std::string_view path);
  // The drop ends at `position` (window pixels, top-left origin). True when
  // the window took it.
  bool complete(Point<Pixels> position, const Send& send);
  // The window goes away in the middle of a drop.
  void abandon();

  bool files_dragged() const { return files_dragged_; }
  size_t pending_files() const { return paths_.paths.size(); }

 private:
  ExternalPaths paths_;
  bool files_dragged_ = false;
};

}  // namespace duve::linux_platform
