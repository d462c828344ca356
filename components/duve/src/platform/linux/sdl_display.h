#pragma once
// A screen as SDL lists it. Its id is SDL's display index; bounds are in the
// display's own space (origin at its top-left corner), the visible bounds
// leave out panels and docks where the window system says where they are.
//
// Main thread (SDL's video subsystem must be initialised).

#include <memory>
#include <optional>
#include <vector>

#include "duve/platform/window.h"
#include "scheduler/time.h"

namespace duve::linux_platform {

class SdlDisplay final : public PlatformDisplay {
 public:
  explicit SdlDisplay(DisplayId id) : id_(id) {}

  static std::vector<std::shared_ptr<PlatformDisplay>> all();
  // The first display; none when SDL sees no display at all.
  static std::shared_ptr<SdlDisplay> primary();
  static std::shared_ptr<SdlDisplay> find_by_id(DisplayId id);

  DisplayId id() const override { return id_; }
  Bounds<Pixels> bounds() const override;
  Bounds<Pixels> visible_bounds() const override;
  // The display's top-left corner in the global space windows are placed in.
  Point<Pixels> origin() const;
  // One refresh of the display (60 Hz when it does not say).
  scheduler::Duration refresh_period() const;

 private:
  DisplayId id_;
};

}  // namespace duve::linux_platform
