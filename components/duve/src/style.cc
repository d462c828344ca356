#include "duve/style.h"

#include <fmt/ranges.h>

namespace duve {

StyleRefinement& StyleRefinement::refine(const StyleRefinement& other) {
#define DUVE_X(name, type, default_value) refine_field(name, other.name);
  DUVE_STYLE_FIELDS(DUVE_X)
#undef DUVE_X
  return *this;
}

bool StyleRefinement::is_some() const {
#define DUVE_X(name, type, default_value) is_field_set(name) ||
  return DUVE_STYLE_FIELDS(DUVE_X) false;
#undef DUVE_X
}

Style& Style::refine(const StyleRefinement& refinement) {
#define DUVE_X(name, type, default_value) refine_field(name, refinement.name);
  DUVE_STYLE_FIELDS(DUVE_X)
#undef DUVE_X
  return *this;
}

}  // namespace duve

fmt::format_context::iterator fmt::formatter<duve::StyleRefinement>::format(const duve::StyleRefinement& r,
                                                                           fmt::format_context& ctx) const {
  std::string out;
  duve::DebugStruct d(out, "StyleRefinement");
#define DUVE_X(name, type, default_value) duve::debug_field(d, #name, r.name);
  DUVE_STYLE_FIELDS(DUVE_X)
#undef DUVE_X
  d.finish();
  return fmt::format_to(ctx.out(), "{}", out);
}
