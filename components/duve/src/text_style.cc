#include "duve/text_style.h"

namespace duve {

TextStyleRefinement& TextStyleRefinement::refine(const TextStyleRefinement& other) {
#define DUVE_X(name, type, default_value) refine_field(name, other.name);
  DUVE_TEXT_STYLE_FIELDS(DUVE_X)
#undef DUVE_X
  return *this;
}

bool TextStyleRefinement::is_some() const {
#define DUVE_X(name, type, default_value) is_field_set(name) ||
  return DUVE_TEXT_STYLE_FIELDS(DUVE_X) false;
#undef DUVE_X
}

TextStyle& TextStyle::refine(const TextStyleRefinement& refinement) {
#define DUVE_X(name, type, default_value) refine_field(name, refinement.name);
  DUVE_TEXT_STYLE_FIELDS(DUVE_X)
#undef DUVE_X
  return *this;
}

}  // namespace duve

fmt::format_context::iterator fmt::formatter<duve::TextStyleRefinement>::format(const duve::TextStyleRefinement& r,
                                                                               fmt::format_context& ctx) const {
  std::string out;
  duve::DebugStruct d(out, "TextStyleRefinement");
#define DUVE_X(name, type, default_value) duve::debug_field(d, #name, r.name);
  DUVE_TEXT_STYLE_FIELDS(DUVE_X)
#undef DUVE_X
  d.finish();
  return fmt::format_to(ctx.out(), "{}", out);
}
