#include "duve/elements/img.h"

#include <algorithm>

#include "duve/window.h"
#include "util/log.h"

namespace duve {
namespace {

// Redraws the view that was being drawn once the loading delay has passed,
// so that it can show its placeholder even when nothing else changes. A
// closed window or a released application just ends it.
scheduler::Task<void> redraw_after_loading_delay(scheduler::BackgroundExecutor background, AsyncWindowContext cx,
                                                 std::optional<EntityId> view) {
  scheduler::Task<void> delay = background.timer(kImageLoadingDelay);
  co_await delay;
  auto redraw = [view](Window& window, App& app) {
    if (view) {
      app.notify(*view);
    } else {
      window.refresh();
    }
  };
  (void)cx.update(redraw);
}

// A frame's delay, exact to the nanosecond (truncated).
scheduler::Duration frame_duration(FrameDelay delay) {
  if (delay.denominator == 0) return scheduler::Duration::zero();
  const uint64_t nanos = uint64_t{delay.numerator} * 1'000'000 / delay.denominator;
  return std::chrono::duration_cast<scheduler::Duration>(std::chrono::nanoseconds(nanos));
}

// Steps an animation: time past the shown frame's delay carries over into
// the next frame.
void advance_animation(ImgState& state, const RenderImage& image, scheduler::Instant now) {
  if (!state.last_frame_time) {
    state.last_frame_time = now;
    return;
  }
  const scheduler::Duration elapsed =
      now > *state.last_frame_time ? now - *state.last_frame_time : scheduler::Duration::zero();
  const scheduler::Duration duration = frame_duration(image.frames()[state.frame_index].delay);
  if (elapsed >= duration) {
    state.frame_index = (state.frame_index + 1) % image.frames().size();
    state.last_frame_time = now - (elapsed - duration);
  }
}

}  // namespace

Size<Length> size_from_image(Size<Length> size, Size<float> image_size, Pixels rem_size) {
  const float w = image_size.width;
  const float h = image_size.height;
  auto absolute = [rem_size](const Length& length) -> std::optional<float> {
    if (length.kind == Length::Kind::Pixels) return length.value;
    if (length.kind == Length::Kind::Rems) return length.value * rem_size.value;
    return std::nullopt;
  };
  const bool width_auto = size.width.is_auto();
  const bool height_auto = size.height.is_auto();
  if (width_auto && height_auto) return {px(w), px(h)};
  if (width_auto) {
    if (auto height = absolute(size.height)) return {px(h > 0 ? w * *height / h : w), size.height};
    return {px(w), size.height};
  }
  if (height_auto) {
    if (auto width = absolute(size.width)) return {size.width, px(w > 0 ? h * *width / w : h)};
    return {size.width, px(h)};
  }
  return size;
}

std::pair<LayoutId, ImgLayoutState> Img::request_layout(const std::optional<GlobalElementId>& id, Window& window,
                                                        App& app) {
  ImgLayoutState out;
  auto run = [&](ImgState* state) {
    return interactivity_.request_layout(id, window, app, [&](Style& style, Window& w, App& a) {
      return layout_step(style, state, out, w, a);
    });
  };
  if (!id) {
    LayoutId layout = run(nullptr);
    return {layout, std::move(out)};
  }
  return window.with_element_state<ImgState>(*id, [&](std::optional<ImgState> kept, Window&) {
    ImgState state = kept ? std::move(*kept) : ImgState{};
    out.frame_index = state.frame_index;
    LayoutId layout = run(&state);
    return std::pair{std::pair{layout, std::move(out)}, std::move(state)};
  });
}

LayoutId Img::layout_step(Style& style, ImgState* state, ImgLayoutState& out, Window& window, App& app) {
  std::shared_ptr<ImageCache> cache = image_style_.cache ? image_style_.cache : current_image_cache(app);
  std::optional<ImageLoadResult> data = use_data(source_, cache.get(), window, app);
  std::optional<LayoutId> child;

  if (data && *data && !(**data)->frames().empty()) {
    const RenderImage& image = ***data;
    const size_t count = image.frames().size();
    // The image behind an id may have changed to one with fewer frames:
    // restart its animation.
    if (state && state->frame_index >= count) {
      state->frame_index = 0;
      state->last_frame_time.reset();
    }
    if (out.frame_index >= count) out.frame_index = 0;
    if (state && count >= 2) advance_animation(*state, image, app.background_executor().now());
    if (state) state->started_loading.reset();

    const ImageFrame& frame = image.frames()[out.frame_index];
    const float scale = image.scale_factor() > 0.0f ? image.scale_factor() : 1.0f;
    const Size<float> image_size{static_cast<float>(frame.width) / scale, static_cast<float>(frame.height) / scale};
    if (image_size.height > 0.0f) style.aspect_ratio = image_size.width / image_size.height;
    style.size = size_from_image(style.size, image_size, window.rem_size());
    if (state && count >= 2) window.request_animation_frame();
  } else if (data) {
    // The loaders already logged the failure.
    if (image_style_.fallback) {
      out.replacement = image_style_.fallback();
      child = out.replacement->request_layout(window, app);
    }
    if (state) state->started_loading.reset();
  } else if (state) {
    const scheduler::Instant now = app.background_executor().now();
    if (!state->started_loading) {
      state->started_loading = ImgState::StartedLoading{
          now, app.foreground_executor().spawn(redraw_after_loading_delay(app.background_executor(),
                                                                          window.to_async(app), window.current_view()))};
    } else if (now > state->started_loading->at && now - state->started_loading->at > kImageLoadingDelay &&
               image_style_.loading) {
      out.replacement = image_style_.loading();
      child = out.replacement->request_layout(window, app);
    }
  }

  if (child) return window.request_layout(style, std::span<const LayoutId>(&*child, 1), app);
  return window.request_layout(style, {}, app);
}

std::optional<Hitbox> Img::prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                                    ImgLayoutState& layout, Window& window, App& app) {
  auto content = [&](const Style& style, Point<Pixels>, const std::optional<Hitbox>&, Window& w, App& a) {
    if (style.display == Display::None) return;
    if (layout.replacement) (void)layout.replacement->prepaint(w, a);
  };
  return interactivity_.prepaint(id, bounds, bounds.size, window, app, content);
}

void Img::paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ImgLayoutState& layout,
                std::optional<Hitbox>& hitbox, Window& window, App& app) {
  interactivity_.paint(id, bounds, hitbox, window, app, [&](const Style& style, Window& w, App& a) {
    if (style.display == Display::None) return;
    paint_content(style, bounds, layout, w, a);
  });
}

void Img::paint_content(const Style& style, Bounds<Pixels> bounds, ImgLayoutState& layout, Window& window,
                        App& app) {
  if (layout.replacement) {
    layout.replacement->paint(window, app);
    return;
  }
  std::shared_ptr<ImageCache> cache = image_style_.cache ? image_style_.cache : current_image_cache(app);
  std::optional<ImageLoadResult> data = use_data(source_, cache.get(), window, app);
  if (!data || !*data || (**data)->frames().empty()) return;
  std::shared_ptr<const RenderImage> image = **data;
  const size_t index = layout.frame_index < image->frames().size() ? layout.frame_index : 0;
  const ImageFrame& frame = image->frames()[index];
  const Bounds<Pixels> fitted =
      get_bounds(image_style_.object_fit, bounds,
                 Size<DevicePixels>{device_px(static_cast<int32_t>(frame.width)),
                                    device_px(static_cast<int32_t>(frame.height))});
  const float limit = std::min(fitted.size.width.value, fitted.size.height.value) / 2.0f;
  const Pixels rem = window.rem_size();
  const Corners<Pixels> radii =
      style.corner_radii.map([&](AbsoluteLength r) { return px(std::min(r.to_pixels(rem).value, limit)); });
  if (auto painted = window.paint_image(fitted, radii, image, index, image_style_.grayscale); !painted) {
    QZ_ERROR("painting an image failed: {}", painted.error());
  }
}

}  // namespace duve
