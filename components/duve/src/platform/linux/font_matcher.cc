#include "platform/linux/font_matcher.h"

#include <array>
#include <memory>

#include <fontconfig/fcfreetype.h>

namespace duve::linux_text {
namespace {

// fontconfig patterns free themselves when dropped.
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* fc_str(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// Family names compare as fontconfig compares them: blanks and ASCII case
// do not count.
bool same_family(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (true) {
    while (i < a.size() && a[i] == ' ') ++i;
    while (j < b.size() && b[j] == ' ') ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[j])) return false;
    ++i;
    ++j;
  }
}

// Whether any of the match's family names is the requested one.
bool has_family(FcPattern* match, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (same_family(reinterpret_cast<const char*>(name), family)) return true;
  }
  return false;
}

bool is_generic_family(std::string_view family) {
  static constexpr std::array<std::string_view, 9> kGeneric = {
      "sans-serif", "serif", "monospace", "system-ui", "emoji", "math", "cursive", "fantasy", "sans"};
  for (auto generic : kGeneric) {
    if (same_family(family, generic)) return true;
  }
  return false;
}

std::string first_family(FcPattern* match) {
  FcChar8* name = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &name) != FcResultMatch) return "";
  return reinterpret_cast<const char*>(name);
}

bool has_char(FcPattern* match, char32_t c) {
  FcCharSet* charset = nullptr;
  return FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch && FcCharSetHasChar(charset, c);
}

int fc_slant(FontStyle style) {
  switch (style) {
    case FontStyle::Normal:
      return FC_SLANT_ROMAN;
    case FontStyle::Italic:
      return FC_SLANT_ITALIC;
    case FontStyle::Oblique:
      return FC_SLANT_OBLIQUE;
  }
  return FC_SLANT_ROMAN;
}

constexpr std::string_view kMemoryPrefix = "memory:";

}  // namespace

FontMatcher::FontMatcher() {
  FcInit();
  config_ = FcConfigReference(nullptr);
  memory_set_ = FcFontSetCreate();
}

FontMatcher::~FontMatcher() {
  FcFontSetDestroy(memory_set_);
  FcConfigDestroy(config_);
}

util::Result<void> FontMatcher::add_memory_face(FT_Face face, const FaceSource& source) {
  std::string key = std::string(kMemoryPrefix) + source.key();
  FcPattern* pattern = FcFreeTypeQueryFace(face, fc_str(key), source.index, nullptr);
  if (!pattern) return util::fail("fontconfig cannot read the font");
  FcFontSetAdd(memory_set_, pattern);
  memory_sources_.emplace_back(std::move(key), source);
  return {};
}

FcPattern* FontMatcher::make_pattern(std::string_view family, FaceStyle style) const {
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, fc_str(std::string(family)));
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(style.weight));
  FcPatternAddInteger(pattern, FC_SLANT, fc_slant(style.style));
  return pattern;
}

std::optional<FaceSource> FontMatcher::source_of(FcPattern* match) const {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  std::string path = reinterpret_cast<const char*>(file);
  if (path.starts_with(kMemoryPrefix)) {
    for (const auto& [key, source] : memory_sources_) {
      if (key == path) return source;
    }
    return std::nullopt;
  }
  return FaceSource{.path = std::move(path), .index = static_cast<uint32_t>(index)};
}

util::Result<FaceSource> FontMatcher::match_family(std::string_view family, FaceStyle style) {
  std::string wanted(family);
  Pattern pattern(make_pattern(family, style));
  FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result;
  if (memory_set_->nfont > 0) {
    FcFontSet* sets[] = {memory_set_};
    Pattern match(FcFontSetMatch(config_, sets, 1, pattern.get(), &result));
    if (match && has_family(match.get(), wanted)) {
      if (auto source = source_of(match.get())) return *source;
    }
  }

  Pattern match(FcFontMatch(config_, pattern.get(), &result));
  if (!match) return util::fail("no font found for family \"{}\": fontconfig has no fonts", wanted);
  if (!is_generic_family(wanted) && !has_family(match.get(), wanted)) {
    return util::fail("no font found for family \"{}\" (fontconfig's best match is \"{}\")", wanted,
                      first_family(match.get()));
  }
  auto source = source_of(match.get());
  if (!source) return util::fail("no font found for family \"{}\": the match names no file", wanted);
  return *source;
}

std::optional<FaceSource> FontMatcher::fallback_for(char32_t c, FaceStyle style, bool emoji) {
  Pattern pattern(make_pattern(emoji ? "emoji" : "", style));
  FcCharSet* charset = FcCharSetCreate();
  FcCharSetAddChar(charset, c);
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset);
  FcCharSetDestroy(charset);
  if (emoji) FcPatternAddBool(pattern.get(), FC_COLOR, FcTrue);
  FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result;
  if (memory_set_->nfont > 0) {
    FcFontSet* sets[] = {memory_set_};
    Pattern match(FcFontSetMatch(config_, sets, 1, pattern.get(), &result));
    if (match && has_char(match.get(), c)) return source_of(match.get());
  }
  Pattern match(FcFontMatch(config_, pattern.get(), &result));
  if (!match || !has_char(match.get(), c)) return std::nullopt;
  return source_of(match.get());
}

std::vector<std::string> FontMatcher::family_names() {
  std::vector<std::string> names;
  Pattern all(FcPatternCreate());
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* installed = FcFontList(config_, all.get(), objects);
  FcObjectSetDestroy(objects);
  for (FcFontSet* set : {installed, memory_set_}) {
    if (!set) continue;
    for (int i = 0; i < set->nfont; ++i) {
      std::string family = first_family(set->fonts[i]);
      if (!family.empty()) names.push_back(std::move(family));
    }
  }
  if (installed) FcFontSetDestroy(installed);
  return names;
}

}  // namespace duve::linux_text
