#pragma once
// Typed text and input-method composition, from the platform to a text view.
//
// The platform talks to one object per window, the frame's input handler
// (`PlatformInputHandler` wrapping an `InputHandler`). A view that edits text
// implements the entity side of the interface on its own type and, while
// painting its text element, registers an `ElementInputHandler` for itself:
//
//   window.handle_input(focus, std::make_unique<ElementInputHandler<Editor>>(editor, bounds), app);
//
// Every call the platform makes then becomes one update of the view. Ranges
// are UTF-16 code-unit offsets, the unit input methods count in; points and
// bounds are window pixels. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "duve/window.h"

namespace duve {

struct Utf16Range {
  size_t start = 0;
  size_t end = 0;

  bool operator==(const Utf16Range&) const = default;
};

struct Utf16Selection {
  Utf16Range range;
  bool reversed = false;

  bool operator==(const Utf16Selection&) const = default;
};

class InputHandler {
 public:
  virtual ~InputHandler() = default;
  virtual std::optional<Utf16Selection> selected_text_range(bool ignore_disabled_input, Window& window, App& app) = 0;
  virtual std::optional<Utf16Range> marked_text_range(Window& window, App& app) = 0;
  // `adjusted` may be set to the range the text really covers.
  virtual std::optional<std::string> text_for_range(Utf16Range range, std::optional<Utf16Range>& adjusted,
                                                    Window& window, App& app) = 0;
  // No range: in place of the selection.
  virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text, Window& window,
                                     App& app) = 0;
  virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                              std::optional<Utf16Range> new_selected_range, Window& window,
                                              App& app) = 0;
  virtual void unmark_text(Window& window, App& app) = 0;
  virtual std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range range, Window& window, App& app) = 0;
  virtual std::optional<size_t> character_index_for_point(Point<Pixels> point, Window& window, App& app) = 0;
  virtual bool apple_press_and_hold_enabled() { return true; }
  virtual bool accepts_text_input(Window&, App&) { return true; }
};

// The frame's handler as the platform holds it: each platform call is one
// update of the window; dispatch calls the in-update forms.
class PlatformInputHandler {
 public:
  PlatformInputHandler(AsyncWindowContext cx, std::unique_ptr<InputHandler> handler)
      : cx_(std::move(cx)), handler_(std::move(handler)) {}

  // ---- from inside an update (key dispatch)
  bool accepts_text_input(Window& window, App& app) { return handler_->accepts_text_input(window, app); }
  void dispatch_input(std::string_view text, Window& window, App& app) {
    handler_->replace_text_in_range(std::nullopt, text, window, app);
  }

  // ---- from the platform's text-input protocol
  std::optional<Utf16Selection> selected_text_range(bool ignore_disabled_input);
  std::optional<Utf16Range> marked_text_range();
  std::optional<std::string> text_for_range(Utf16Range range, std::optional<Utf16Range>& adjusted);
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text);
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range> new_selected_range);
  void unmark_text();
  std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range range);
  std::optional<size_t> character_index_for_point(Point<Pixels> point);
  bool apple_press_and_hold_enabled() { return handler_->apple_press_and_hold_enabled(); }

  InputHandler& handler() { return *handler_; }

 private:
  AsyncWindowContext cx_;
  std::unique_ptr<InputHandler> handler_;
};

// The adapter from `InputHandler` to a view that edits text. `V` provides
// the entity side: selected_text_range, marked_text_range, text_for_range,
// replace_text_in_range, replace_and_mark_text_in_range, unmark_text,
// bounds_for_range (with the element's bounds), character_index_for_point,
// and optionally accepts_text_input; each also takes the window and the
// view's context.
template <class V>
class ElementInputHandler final : public InputHandler {
 public:
  ElementInputHandler(Entity<V> view, Bounds<Pixels> element_bounds)
      : view_(std::move(view)), element_bounds_(element_bounds) {}

  std::optional<Utf16Selection> selected_text_range(bool ignore_disabled_input, Window& window, App& app) override {
    return app.update_entity(view_, [&](V& v, Context<V>& cx) {
      return v.selected_text_range(ignore_disabled_input, window, cx);
    });
  }
  std::optional<Utf16Range> marked_text_range(Window& window, App& app) override {
    return app.update_entity(view_, [&](V& v, Context<V>& cx) { return v.marked_text_range(window, cx); });
  }
  std::optional<std::string> text_for_range(Utf16Range range, std::optional<Utf16Range>& adjusted, Window& window,
                                            App& app) override {
    return app.update_entity(view_,
                             [&](V& v, Context<V>& cx) { return v.text_for_range(range, adjusted, window, cx); });
  }
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text, Window& window,
                             App& app) override {
    app.update_entity(view_, [&](V& v, Context<V>& cx) { v.replace_text_in_range(range, text, window, cx); });
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range> new_selected_range, Window& window,
                                      App& app) override {
    app.update_entity(view_, [&](V& v, Context<V>& cx) {
      v.replace_and_mark_text_in_range(range, text, new_selected_range, window, cx);
    });
  }
  void unmark_text(Window& window, App& app) override {
    app.update_entity(view_, [&](V& v, Context<V>& cx) { v.unmark_text(window, cx); });
  }
  std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range range, Window& window, App& app) override {
    return app.update_entity(
        view_, [&](V& v, Context<V>& cx) { return v.bounds_for_range(range, element_bounds_, window, cx); });
  }
  std::optional<size_t> character_index_for_point(Point<Pixels> point, Window& window, App& app) override {
    return app.update_entity(view_,
                             [&](V& v, Context<V>& cx) { return v.character_index_for_point(point, window, cx); });
  }
  bool accepts_text_input(Window& window, App& app) override {
    if constexpr (requires(V& v, Window& w, Context<V>& cx) { v.accepts_text_input(w, cx); }) {
      return app.update_entity(view_, [&](V& v, Context<V>& cx) { return v.accepts_text_input(window, cx); });
    } else {
      return true;
    }
  }

 private:
  Entity<V> view_;
  Bounds<Pixels> element_bounds_;
};

}  // namespace duve
