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
// The element carries its own `Style` and lays out and paints through the
// window. Interactivity (hover styles, listeners, hitboxes) plugs in around
// the two steps `layout_step` and `paint_content`: an interactive container
// runs the first as its layout function and the second as its content.
//
// Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "duve/element.h"
#include "duve/elements/image_cache.h"
#include "duve/elements/image_source.h"
#include "duve/object_fit.h"
#include "duve/style.h"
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

class Img {
 public:
  explicit Img(ImageSource source) : source_(std::move(source)) {}

  Img&& id(ElementId id) && {
    element_id_ = std::move(id);
    return std::move(*this);
  }
  Img&& style(Style style) && {
    style_ = std::move(style);
    return std::move(*this);
  }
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
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return element_id_; }
  std::pair<LayoutId, ImgLayoutState> request_layout(const std::optional<GlobalElementId>& id, Window& window,
                                                     App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ImgLayoutState& layout,
                          Window& window, App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ImgLayoutState& layout,
             std::monostate& prepaint, Window& window, App& app);

  // The layout function: decides what the element shows this frame (sizing
  // `style` from the image, stepping `state`'s animation, building the
  // placeholder or fallback) and requests the node. `state` is absent
  // without a global id.
  LayoutId layout_step(Style& style, ImgState* state, ImgLayoutState& out, Window& window, App& app);
  // The content: the image frame fitted into `bounds`, or the replacement.
  void paint_content(Bounds<Pixels> bounds, ImgLayoutState& layout, Window& window, App& app);

 private:
  ImageSource source_;
  std::optional<ElementId> element_id_;
  Style style_;
  ImageStyle image_style_;
};

inline Img img(ImageSource source) { return Img(std::move(source)); }

// Fills the auto sides of `size` from an image of `image_size` logical
// pixels, keeping its aspect ratio where one side is given.
Size<Length> size_from_image(Size<Length> size, Size<float> image_size, Pixels rem_size);

}  // namespace duve
