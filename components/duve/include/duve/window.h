#pragma once
// `Window`: one open window, and the drawing context every element, view and
// event handler of that window receives.
//
// The application owns its windows (`App::open_window`) and hands a window
// out only inside an update of it (`App::update_window`). A window draws a
// frame from its root view whenever something its last frame read changed
// (`draw`), keeps the last complete frame for hit testing and event routing,
// routes input to the listeners that frame registered (`dispatch_event`),
// tracks keyboard focus, and offers elements the paint operations that fill
// the frame's scene.
//
//   app.update_window(handle, [](const AnyView&, Window& window, App& app) {
//     window.focus(editor_focus, app);
//   });
//
// Main thread only. The platform window's callbacks reach the window through
// the application (they hold it weakly) and never keep it alive.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "duve/any_view.h"
#include "duve/app.h"
#include "duve/element.h"
#include "duve/frame.h"
#include "duve/layout.h"
#include "duve/path.h"
#include "duve/platform.h"
#include "duve/platform_atlas.h"
#include "duve/text_system/window_text_system.h"
#include "duve/primitives.h"
#include "duve/render_image.h"
#include "duve/view.h"
#include "scheduler/oneshot.h"

namespace duve {

class InputHandler;
class PromptHandle;
class RenderablePromptHandle;
class Window;

// Tracks bursts of input: while input arrives fast the window keeps
// presenting every frame for a while.
struct InputBurstTracker {
  std::vector<scheduler::Instant> instants;
  scheduler::Duration window_length = std::chrono::milliseconds(100);
  scheduler::Instant sustain_until;
  scheduler::Duration sustain_length = std::chrono::milliseconds(250);
  uint32_t rate = 60;

  void record(scheduler::Instant now);
};

// The keystrokes typed so far of a longer binding.
struct PendingInput {
  std::vector<Keystroke> keystrokes;
  std::optional<FocusId> focus;
  scheduler::Task<void> timer;
  bool needs_timeout = false;
};

// A lone modifier press that may become a keystroke on release.
struct ModifierTap {
  KeyModifiers last_modifiers;
  bool key_went_down = false;
};

// The focus paths before and after a frame changed the focus.
struct WindowFocusEvent {
  std::vector<FocusId> previous_focus_path;
  std::vector<FocusId> current_focus_path;
};

using FocusListener = util::UniqueFunction<bool(const WindowFocusEvent&, Window&, App&)>;
using NextFrameCallback = util::UniqueFunction<void(Window&, App&)>;

// A quad in logical pixels, as elements describe it.
struct PaintQuad {
  Bounds<Pixels> bounds;
  Corners<Pixels> corner_radii;
  Background background;
  Edges<Pixels> border_widths;
  Hsla border_color;
  BorderStyle border_style = BorderStyle::Solid;
};


PaintQuad fill(Bounds<Pixels> bounds, Background background);
PaintQuad outline(Bounds<Pixels> bounds, Hsla border_color, BorderStyle border_style = BorderStyle::Solid);

// A window handle usable across suspension points of a task.
class AsyncWindowContext {
 public:
  AsyncWindowContext(AsyncApp app, AnyWindowHandle window) : app_(std::move(app)), window_(window) {}

  // `f(window, app)` as one update; "app was released" or "window not found"
  // when either is gone.
  template <class F>
  auto update(F&& f) const -> util::Result<std::invoke_result_t<F&, Window&, App&>>;

  const AsyncApp& app() const { return app_; }
  const AnyWindowHandle& window_handle() const { return window_; }

 private:
  AsyncApp app_;
  AnyWindowHandle window_;
};

// Text lines paint themselves through the window (`LinePaintTarget`).
class Window final : public LinePaintTarget {
 public:
  // Opens the native window and registers its callbacks (the application's
  // window opening calls it inside an update).
  static util::Result<std::unique_ptr<Window>> create(AnyWindowHandle handle, WindowOptions options, App& app);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- identity and state
  const AnyWindowHandle& handle() const { return handle_; }
  WindowId id() const { return handle_.id; }
  const std::optional<AnyView>& root_view() const { return root_view_; }
  void set_root_view(AnyView view) { root_view_ = std::move(view); }
  PlatformWindow& platform_window() { return *platform_window_; }
  const std::shared_ptr<WindowInvalidator>& invalidator() const { return invalidator_; }
  float scale_factor() const override { return scale_factor_; }
  Size<Pixels> viewport_size() const { return viewport_size_; }
  Bounds<Pixels> viewport() const { return {{}, viewport_size_}; }
  std::optional<DisplayId> display_id() const { return display_id_; }
  WindowAppearance appearance() const { return appearance_; }
  bool is_window_active() const { return *active_; }
  bool is_window_hovered() const { return *hovered_; }
  Point<Pixels> mouse_position() const { return mouse_position_; }
  KeyModifiers modifiers() const { return modifiers_; }
  bool capslock() const { return capslock_; }
  bool last_input_was_keyboard() const { return last_input_was_keyboard_; }
  bool is_refreshing() const { return refreshing_; }
  void set_title(std::string_view title) { platform_window_->set_title(title); }
  void activate_window() { platform_window_->activate(); }

  // Marks the window for redrawing (ignored while it draws).
  void refresh();
  // Closes the window at the end of the current update.
  void remove_window() { removed_ = true; }
  bool removed() const { return removed_; }

  // ---- events
  // A listener's wish that later listeners skip their default behaviour.
  void prevent_default() { default_prevented_ = true; }
  bool default_prevented() const { return default_prevented_; }
  DispatchEventResult dispatch_event(PlatformInput event, App& app);
  // Types `keystroke` as if the user had; true when something handled it.
  bool dispatch_keystroke(Keystroke keystroke, App& app);
  const HitTestResult& mouse_hit_test() const { return mouse_hit_test_; }

  // ---- keyboard
  std::vector<KeyContext> context_stack() const;
  std::optional<std::vector<KeyContext>> context_stack_for_focus_handle(const FocusHandle& handle) const;
  // The text of the action's key binding ("⌘⇧K"), else the action's name.
  std::string keystroke_text_for(const Action& action) const;
  bool has_pending_keystrokes() const { return pending_input_.has_value(); }
  std::vector<Keystroke> pending_keystrokes() const;
  Subscription observe_pending_input(WindowListener observer);

  // ---- actions
  // From the focused element, once the current update ends.
  void dispatch_action(BoxedAction action, App& app, std::source_location caller = std::source_location::current());
  void dispatch_action_on_node(DispatchNodeId node, const Action& action, App& app);
  bool is_action_available(const Action& action, App& app) const;
  std::vector<BoxedAction> available_actions(App& app) const;
  std::optional<KeyBinding> highest_precedence_binding_for_action_in_context(const Action& action,
                                                                             KeyContext context) const;

  // ---- focus
  void focus(const FocusHandle& handle, App& app);
  void blur();
  void disable_focus() { focus_enabled_ = false; }
  std::optional<FocusId> focused_id() const { return focus_; }
  // The focused handle, unless its last handle is gone.
  std::optional<FocusHandle> focused(App& app) const;
  bool focus_contains_focused(FocusId id) const;
  bool focus_within_focused(FocusId id) const;
  // Registers a focus listener; run `activate` when it should start.
  SubscriberSet<NoKey, FocusListener>::Inserted new_focus_listener(FocusListener listener);
  Subscription on_focus_lost(WindowListener listener);

  // ---- observers of the native window
  Subscription observe_window_bounds(WindowListener observer);
  Subscription observe_window_appearance(WindowListener observer);
  Subscription observe_window_activation(WindowListener observer);
  void bounds_changed(App& app);
  void appearance_changed(App& app);
  std::shared_ptr<PlatformDisplay> display(App& app) const;
  // Queues `callback` for the start of the next frame.
  void on_next_frame(NextFrameCallback callback);
  // Notifies the view being drawn at the start of the next frame.
  void request_animation_frame();

  // ---- drawing a frame
  // Builds the next frame from the root view and swaps it in; returns the
  // element arena for the caller to clear.
  ElementArena& draw(App& app);
  // Presents the rendered frame's scene.
  void present();
  const Frame& rendered_frame() const { return *rendered_frame_; }
  Frame& next_frame() { return *next_frame_; }
  DrawPhase draw_phase() const { return invalidator_->draw_phase; }

  LayoutId request_layout(const Style& style, std::span<const LayoutId> children, App& app);
  LayoutId request_measured_layout(const Style& style, App& app, LayoutEngine::MeasureFunction measure);
  void compute_layout(LayoutId id, Size<AvailableSpace> available, App& app);
  Bounds<Pixels> layout_bounds(LayoutId id);

  void defer_draw(AnyElement element, Point<Pixels> absolute_offset, uint64_t priority);
  PrepaintIndex prepaint_index() const;
  PaintIndex paint_index() const;
  void reuse_prepaint(IndexRange<PrepaintIndex> range);
  void reuse_paint(IndexRange<PaintIndex> range);
  // Runs `f` as a prepaint pass the caller may discard. `f` returns an
  // expected value; when it holds the error alternative (a correction, not
  // necessarily a failure), every hitbox, tooltip, deferred draw, dispatch
  // node, element-state access and text layout `f` registered is dropped,
  // so the frame looks as if the pass never ran.
  template <class F>
  auto with_prepaint_transaction(F&& f);

  // ---- scrolling into view
  // Asks, during prepaint, that `bounds` (window coordinates) be scrolled
  // into view by the scrolling element around the caller. One request is
  // kept: a later one replaces it; the frame's start clears it.
  void request_autoscroll(Bounds<Pixels> bounds);
  // The pending request, if any, which is then cleared.
  std::optional<Bounds<Pixels>> take_autoscroll_request();

  // ---- drawing stacks
  Pixels rem_size() const { return rem_size_overrides_.empty() ? rem_size_ : rem_size_overrides_.back(); }
  void set_rem_size(Pixels size) { rem_size_ = size; }
  Point<Pixels> element_offset() const { return element_offsets_.empty() ? Point<Pixels>{} : element_offsets_.back(); }
  ContentMask<Pixels> content_mask() const override {
    return content_masks_.empty() ? ContentMask<Pixels>{viewport()} : content_masks_.back();
  }
  float element_opacity() const override { return element_opacity_; }
  // The default text style refined by every pushed refinement.
  TextStyle text_style() const;
  std::span<const ElementId> element_id_stack() const { return element_id_stack_; }
  // The low-level pushes behind the `with_*` forms; every push is popped.
  void push_element_id(ElementId id) { element_id_stack_.push_back(std::move(id)); }
  void pop_element_id() { element_id_stack_.pop_back(); }
  void push_absolute_element_offset(Point<Pixels> offset) { element_offsets_.push_back(offset); }
  void pop_element_offset() { element_offsets_.pop_back(); }
  // For view caching: views invalidated for this frame, and the flag that
  // makes every cached view render afresh.
  bool is_view_dirty(EntityId view) const { return dirty_views_.contains(view); }
  void set_refreshing(bool refreshing) { refreshing_ = refreshing; }
  std::optional<EntityId> current_view() const {
    return rendered_views_.empty() ? std::nullopt : std::optional(rendered_views_.back());
  }

  template <class F>
  decltype(auto) with_element_id(std::optional<ElementId> id, F&& f);
  template <class F>
  decltype(auto) with_text_style(std::optional<TextStyleRefinement> style, F&& f);
  // Clips to `mask` intersected with the current mask.
  template <class F>
  decltype(auto) with_content_mask(std::optional<ContentMask<Pixels>> mask, F&& f);
  // Moves what `f` lays down by `offset` from the current offset.
  template <class F>
  decltype(auto) with_element_offset(Point<Pixels> offset, F&& f);
  template <class F>
  decltype(auto) with_absolute_element_offset(Point<Pixels> offset, F&& f);
  template <class F>
  decltype(auto) with_rem_size(std::optional<Pixels> rem_size, F&& f);
  template <class F>
  decltype(auto) with_element_opacity(std::optional<float> opacity, F&& f);
  template <class F>
  decltype(auto) with_rendered_view(EntityId view, F&& f);
  // Everything painted inside shares one draw order over `bounds`.
  template <class F>
  decltype(auto) paint_layer(Bounds<Pixels> bounds, F&& f);

  // ---- element state
  // `f(optional<S> state, window)` returns (result, state to keep).
  template <class S, class F>
  auto with_element_state(const GlobalElementId& id, F&& f);
  // As above when there is an id; without one `f` gets no state and must
  // return none.
  template <class S, class F>
  auto with_optional_element_state(const std::optional<GlobalElementId>& id, F&& f);
  // The same entity every frame for `key` at this place of the tree; the
  // view being drawn is notified when it notifies.
  template <class T, class Init>
  Entity<T> use_keyed_state(ElementId key, App& app, Init&& init);

  // ---- prepaint registrations
  Hitbox insert_hitbox(Bounds<Pixels> bounds, HitboxMode mode);
  void insert_window_control_hitbox(uint8_t kind, const Hitbox& hitbox);
  void set_key_context(KeyContext context);
  // Makes the current dispatch node the handle's; it becomes the frame's
  // focus when the handle is focused.
  void set_focus_handle(const FocusHandle& handle);
  void set_view_id(EntityId view);
  uint64_t next_tooltip_id() { return ++tooltip_id_counter_; }
  void register_tooltip(TooltipRequest request);
  std::optional<std::pair<uint64_t, Bounds<Pixels>>> tooltip_bounds() const { return tooltip_bounds_; }
  // The element library cleared a shown tooltip.
  void note_tooltip_hidden(scheduler::Instant now);
  bool showing_tooltip() const { return last_tooltip_view_.has_value(); }
  std::optional<scheduler::Instant> tooltip_hidden_at() const { return tooltip_hidden_at_; }
  void set_input_passthrough_region(Bounds<Pixels> region) { next_frame_->input_passthrough_region = region; }
  void block_browser_passthrough(Bounds<Pixels> rect);

  // ---- paint registrations
  template <class E, class F>
  void on_mouse_event(F&& listener);
  template <class E, class F>
  void on_key_event(F&& listener);
  template <class F>
  void on_modifiers_changed(F&& listener);
  template <class A, class F>
  void on_action(F&& listener);
  void on_action(ActionTypeId type, ActionListener listener);
  void set_cursor_style(CursorStyle style, const Hitbox* hitbox);
  // The frame's text input goes to `handler` when `focus` is focused.
  void handle_input(const FocusHandle& focus, std::unique_ptr<InputHandler> handler, App& app);
  void record_tab_stop(const FocusHandle& handle) { next_frame_->tab_stops.insert(handle); }

  // ---- paint primitives
  void paint_quad(const PaintQuad& quad);
  void paint_shadows(Bounds<Pixels> bounds, Corners<Pixels> corner_radii, std::span<const BoxShadow> shadows);
  util::Result<void> paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size,
                                 Hsla color) override;
  util::Result<void> paint_emoji(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size) override;
  util::Result<void> paint_image(Bounds<Pixels> bounds, Corners<Pixels> corner_radii,
                                 std::shared_ptr<const RenderImage> image, size_t frame_index, bool grayscale);
  util::Result<void> paint_svg(Bounds<Pixels> bounds, SharedString path, std::optional<std::span<const uint8_t>> bytes,
                               TransformationMatrix transformation, Hsla color, App& app);
  void paint_path(Path<Pixels> path, Hsla color);
  void paint_transparent_hole(Bounds<Pixels> bounds, Corners<Pixels> corner_radii);
  // An underline already in device pixels with its mask and final colour.
  void insert_underline(const Underline& underline) override { next_frame_->scene.insert_primitive(underline); }
  // Opens a layer over `bounds` when they are visible; false otherwise.
  bool push_paint_layer(const Bounds<Pixels>& bounds) override;
  void pop_paint_layer() override { next_frame_->scene.pop_layer(); }
  WindowTextSystem& text_system() { return *text_system_; }
  Bounds<Pixels> font_bounding_box(FontId font_id, Pixels font_size) override {
    return text_system_->bounding_box(font_id, font_size);
  }
  PlatformAtlas& sprite_atlas() { return *sprite_atlas_; }

  // ---- prompts
  // Asks the user; the receiver yields the chosen answer's index.
  scheduler::OneshotReceiver<size_t> prompt(PromptLevel level, std::string_view message,
                                            std::optional<std::string_view> detail,
                                            std::span<const PromptButton> answers, App& app);
  scheduler::OneshotReceiver<size_t> build_custom_prompt(PromptBuilder& builder, PromptLevel level,
                                                         std::string_view message,
                                                         std::optional<std::string_view> detail,
                                                         std::span<const PromptButton> answers, App& app);
  void set_prompt(std::unique_ptr<RenderablePromptHandle> prompt);
  void clear_prompt();
  bool has_prompt() const { return prompt_ != nullptr; }

  // ---- tasks
  AsyncWindowContext to_async(App& app) const { return AsyncWindowContext(app.to_async(), handle_); }
  // Runs `f(AsyncWindowContext)` (returning a task) on the main thread.
  template <class F>
  auto spawn(App& app, F&& f, std::source_location location = std::source_location::current());

 private:
  friend class App;
  friend struct WindowCallbacks;

  Window(AnyWindowHandle handle, App& app);

  // ---- drawing
  std::optional<AnyElement> prepaint_overlay(App& app);
  void prepaint_deferred_draws(std::span<const size_t> order, App& app);
  void paint_deferred_draws(std::span<const size_t> order, App& app);
  std::optional<AnyElement> prepaint_tooltip(App& app);
  void invalidate_dirty_views();
  CursorStyle choose_cursor_style() const;
  void update_hit_test(App& app);
  void run_focus_listeners(const std::vector<FocusId>& previous, bool previous_active, App& app);

  // ---- dispatch
  void dispatch_mouse_event(const PlatformInput& event, App& app);
  void dispatch_key_event(const PlatformInput& event, App& app);
  std::pair<DispatchNodeId, std::vector<DispatchNodeId>> focused_path() const;
  void finish_dispatch_key_event(const KeyEvent& event, std::span<const DispatchNodeId> path,
                                 std::span<const KeyContext> contexts, App& app);
  void dispatch_key_down_up_event(const KeyEvent& event, std::span<const DispatchNodeId> path, App& app);
  void dispatch_keystroke_observers(const KeyEvent& event, const Action* action, std::span<const KeyContext> contexts,
                                    App& app);
  void replay_pending_input(std::vector<Replay> replays, App& app);
  void pending_input_changed(App& app);
  void pending_input_timed_out(App& app);
  bool input_handler_accepts_text(App& app);
  void insert_text_through_handler(const std::string& text, App& app);

  bool has_live_focus() const;

  // ---- prepaint transactions
  struct PrepaintCheckpoint {
    PrepaintIndex index;
    size_t window_control_hitboxes = 0;
    std::optional<FocusId> focus;
  };
  PrepaintCheckpoint prepaint_checkpoint() const;
  void rollback_prepaint(const PrepaintCheckpoint& checkpoint);

  // ---- paint helpers
  void insert_sprite_for_glyph(Point<Pixels> origin, const GlyphRenderParams& params, const AtlasTile& tile,
                               const Bounds<DevicePixels>& raster_bounds, Hsla color, bool subpixel);

  AnyWindowHandle handle_;
  std::shared_ptr<WindowInvalidator> invalidator_;
  bool removed_ = false;
  std::unique_ptr<PlatformWindow> platform_window_;
  std::optional<DisplayId> display_id_;
  std::shared_ptr<PlatformAtlas> sprite_atlas_;
  std::unique_ptr<WindowTextSystem> text_system_;
  std::shared_ptr<TextRenderingMode> text_rendering_mode_;
  std::shared_ptr<FocusMap> focus_map_;
  Pixels rem_size_ = px(16.0f);
  std::vector<Pixels> rem_size_overrides_;
  Size<Pixels> viewport_size_;
  std::optional<LayoutEngine> layout_engine_;
  std::optional<AnyView> root_view_;
  std::vector<ElementId> element_id_stack_;
  std::vector<TextStyleRefinement> text_style_stack_;
  std::vector<EntityId> rendered_views_;
  std::vector<Point<Pixels>> element_offsets_;
  std::vector<ContentMask<Pixels>> content_masks_;
  float element_opacity_ = 1.0f;
  std::unique_ptr<Frame> rendered_frame_;
  std::unique_ptr<Frame> next_frame_;
  std::optional<std::pair<uint64_t, Bounds<Pixels>>> tooltip_bounds_;
  std::optional<Bounds<Pixels>> pending_autoscroll_;
  std::shared_ptr<std::vector<NextFrameCallback>> next_frame_callbacks_;
  std::unordered_set<EntityId> dirty_views_;
  SubscriberSet<NoKey, FocusListener> focus_listeners_;
  SubscriberSet<NoKey, WindowListener> focus_lost_listeners_;
  bool default_prevented_ = true;
  Point<Pixels> mouse_position_;
  HitTestResult mouse_hit_test_;
  KeyModifiers modifiers_;
  bool capslock_ = false;
  ModifierTap modifier_tap_;
  bool last_input_was_keyboard_ = false;
  float scale_factor_ = 1.0f;
  SubscriberSet<NoKey, WindowListener> bounds_observers_;
  WindowAppearance appearance_ = WindowAppearance::Light;
  SubscriberSet<NoKey, WindowListener> appearance_observers_;
  std::shared_ptr<bool> active_;
  std::shared_ptr<bool> hovered_;
  std::shared_ptr<bool> needs_present_;
  std::shared_ptr<InputBurstTracker> burst_tracker_;
  bool refreshing_ = false;
  SubscriberSet<NoKey, WindowListener> activation_observers_;
  std::optional<FocusId> focus_;
  bool focus_enabled_ = true;
  std::optional<PendingInput> pending_input_;
  SubscriberSet<NoKey, WindowListener> pending_input_observers_;
  std::unique_ptr<RenderablePromptHandle> prompt_;
  // Tooltip memory.
  uint64_t tooltip_id_counter_ = 0;
  Point<Pixels> last_tooltip_position_;
  std::optional<EntityId> last_tooltip_view_;
  bool tooltip_moving_ = false;
  Point<Pixels> tooltip_move_start_;
  std::optional<scheduler::Instant> tooltip_move_started_at_;
  std::optional<scheduler::Instant> tooltip_hidden_at_;
  HitboxId next_hitbox_id_ = 0;
  // While deferred draws are prepainted, new ones are an error.
  bool prepainting_deferred_draws_ = false;
  scheduler::ForegroundExecutor foreground_;
  scheduler::BackgroundExecutor background_;
};

template <class F>
auto Window::with_prepaint_transaction(F&& f) {
  PrepaintCheckpoint checkpoint = prepaint_checkpoint();
  auto result = std::forward<F>(f)();
  if (!result.has_value()) rollback_prepaint(checkpoint);
  return result;
}

}  // namespace duve

#include "duve/window_impl.h"
