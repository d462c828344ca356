#pragma once
// The frame every in-window question is drawn in: a backdrop over the whole
// window that keeps the pointer from the content below, a box centred in the
// window that takes the keyboard focus, and a button per answer inside it.
// A left click on a button answers it.
//
// What fills the box is the prompt's own: a `PromptSurface::Content` lays out
// the box with its texts and button nodes, paints the texts and each button,
// and may listen to keys. The surface owns the rest.
//
//   return into_any_element(PromptSurface("my-prompt", look, focus, std::make_unique<MyContent>(...),
//                                         [view](size_t button, App& app) { ...answer... }));
//
// An element for one frame, like any other. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "duve/window.h"

namespace duve {

// The surface's colours.
struct PromptSurfaceLook {
  Hsla backdrop;
  Hsla box;
};

class PromptSurface {
 public:
  class Content {
   public:
    virtual ~Content() = default;
    // Requests the box's node with all it holds, and appends one node per
    // button to `buttons`: their place in that list is what a click
    // answers.
    virtual LayoutId request_box_layout(std::vector<LayoutId>& buttons, Window& window, App& app) = 0;
    // Paints what the box holds besides its buttons; drawn over the box,
    // below the buttons. Key listeners belong here too.
    virtual void paint_content(Window&, App&) {}
    // Paints the button `button` (its frame and label) in `bounds`.
    virtual void paint_button(size_t button, Bounds<Pixels> bounds, Window& window, App& app) = 0;
  };

  // Called with the clicked button's place in the content's list. Kept by
  // the frame's mouse listeners after the element is gone, so it must not
  // refer to the content; hold views weakly.
  using Answer = std::function<void(size_t button, App& app)>;

  PromptSurface(ElementId id, PromptSurfaceLook look, FocusHandle focus, std::unique_ptr<Content> content,
                Answer answer)
      : id_(std::move(id)),
        look_(look),
        focus_(std::move(focus)),
        content_(std::move(content)),
        answer_(std::move(answer)) {}

  struct Layout {
    LayoutId root, backdrop, box;
    std::vector<LayoutId> buttons;
  };
  struct Painted {
    Hitbox backdrop;
    Hitbox box;
    std::vector<Hitbox> buttons;
  };
  using RequestLayoutState = Layout;
  using PrepaintState = Painted;

  std::optional<ElementId> id() const { return id_; }
  std::pair<LayoutId, Layout> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app);
  Painted prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, Layout& layout, Window& window, App& app);
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, Layout& layout, Painted& painted, Window& window,
             App& app);

 private:
  ElementId id_;
  PromptSurfaceLook look_;
  FocusHandle focus_;
  std::unique_ptr<Content> content_;
  Answer answer_;
};

}  // namespace duve
