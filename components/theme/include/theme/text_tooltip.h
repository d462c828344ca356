#pragma once
// `TextTooltip`: the plain text tooltip of the application's chrome, one box
// of dropdown glass with a hairline border around the text, sized by the
// interface scale.
//
//   div().id("save").tooltip([](Window&, App& app) {
//     return AnyView::from(app.new_entity<qz_theme::TextTooltip>(
//         [](auto&) { return qz_theme::TextTooltip(duve::SharedString("Save")); }));
//   });
//
// Main thread only, like every view.

#include <utility>

#include "duve/app.h"
#include "duve/element.h"
#include "duve/shared_string.h"

namespace qz_theme {

class TextTooltip {
 public:
  explicit TextTooltip(duve::SharedString text) : text_(std::move(text)) {}

  duve::AnyElement render(duve::Window& window, duve::Context<TextTooltip>& cx);

 private:
  duve::SharedString text_;
};

}  // namespace qz_theme
