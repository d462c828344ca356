#pragma once
// `Img`: an element that shows a picture loaded asynchronously, sized from
// the image unless its style says otherwise, stepping through the frames of
// animations, and showing a loading placeholder (after 200 ms) or a fallback
// (after a failure) when the element provides one.
//
//   img(ImageSource::from_string("https://example.com/avatar.png"))
//       .id("avatar")
//       .object_fit(ObjectFit::Cover)
//       .with_fallback([] { return into_any_element(Empty{}); });
//
// Frame timing and the loading start live in `ImgState` under the element's
// global id, so only elements with an id animate and show placeholders.
//
// The element is an `Interactivity` (style, state styles, listeners,
// tooltips) around two steps of its own: `layout_step` runs as the
// interactivity's layout function and `paint_content` as its content.
//
// Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "duve/element.h"
#include "duve/elements/image_cache.h"
#include "duve/elements/image_source.h"
#include "duve/elements/interactive_element.h"
#include "duve/elements/interactivity.h"
#include "duve/object_fit.h"
#include "duve/style.h"
#include "duve/styled.h"
#include "scheduler/task.h"
#include "scheduler/time.h"

namespace duve {

inline constexpr std::chrono::milliseconds kImageLoadingDelay{200};

// Kept by the window across frames under the element's global id.
struct ImgState {
  // The animation frame on screen.
  size_t frame_index = 0;
  // When the current frame was first shown.
  std::optional<scheduler::Instant> last_frame_time;
  // When the element first saw its source loading, and the task that
  // redraws the view once the loading delay has passed.
  struct StartedLoading {
    scheduler::Instant at;
    scheduler::Task<void> redraw;
  };
  std::optional<StartedLoading> started_loading;
};

// From layout to prepaint and paint.
struct ImgLayoutState {
  // The frame to paint: the one held before this frame's step, so an
  // advance shows in the next frame.
  size_t frame_index = 0;
  std::optional<AnyElement> replacement;
};

using ElementBuilder = std::function<AnyElement()>;

struct ImageStyle {
  std::shared_ptr<ImageCache> cache;
  ObjectFit object_fit = ObjectFit::Contain;
  bool grayscale = false;
  ElementBuilder loading;
  ElementBuilder fallback;
};

class Img : public Styled<Img>, public InteractiveElement<Img> {
 public:
  explicit Img(ImageSource source) : source_(std::move(source)) {}
  Img(Img&&) = default;
  Img& operator=(Img&&) = default;

  Interactivity& interactivity() { return interactivity_; }
  const Interactivity& interactivity() const { return interactivity_; }
  StyleRefinement& style() { return *interactivity_.base_style; }

  Img& id(ElementId id) & {
    interactivity_.element_id = std::move(id);
    return *this;
  }
  Img&& id(ElementId id) && { return std::move(this->id(std::move(id))); }
  Img&& object_fit(ObjectFit fit) && {
    image_style_.object_fit = fit;
    return std::move(*this);
  }
  Img&& grayscale(bool grayscale) && {
    image_style_.grayscale = grayscale;
    return std::move(*this);
  }
  Img&& image_cache(std::shared_ptr<ImageCache> cache) && {
    image_style_.cache = std::move(cache);
    return std::move(*this);
  }
  Img&& with_loading(ElementBuilder builder) && {
    image_style_.loading = std::move(builder);
    return std::move(*this);
  }
  Img&& with_fallback(ElementBuilder builder) && {
    image_style_.fallback = std::move(builder);
    return std::move(*this);
  }

  using RequestLayoutState = ImgLayoutState;
  using PrepaintState = std::optional<Hitbox>;
  std::optional<ElementId> id() const { return interactivity_.element_id; }
  std::pair<LayoutId, ImgLayoutState> request_layout(const std::optional<GlobalElementId>& id, Window& window,
                                                     App& app);
  std::optional<Hitbox> prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                                 ImgLayoutState& layout, Window& window, App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ImgLayoutState& layout,
             std::optional<Hitbox>& hitbox, Window& window, App& app);

  // The layout function: decides what the element shows this frame (sizing
  // `style` from the image, stepping `state`'s animation, building the
  // placeholder or fallback) and requests the node. `state` is absent
  // without a global id.
  LayoutId layout_step(Style& style, ImgState* state, ImgLayoutState& out, Window& window, App& app);
  // The content: the image frame fitted into `bounds` with the corner radii
  // of `style`, or the replacement.
  void paint_content(const Style& style, Bounds<Pixels> bounds, ImgLayoutState& layout, Window& window, App& app);

 private:
  Interactivity interactivity_;
  ImageSource source_;
  ImageStyle image_style_;
};

inline Img img(ImageSource source) { return Img(std::move(source)); }

// Fills the auto sides of `size` from an image of `image_size` logical
// pixels, keeping its aspect ratio where one side is given.
Size<Length> size_from_image(Size<Length> size, Size<float> image_size, Pixels rem_size);

}  // namespace duve
