#pragma once
// Finding faces through fontconfig: a family at a weight and style, among the
// fonts added from memory first and then the installed ones, and a face that
// can show a character the chosen font lacks.
//
// fontconfig always answers with some font; a match from another family than
// the one asked for is an error here, because the framework's fall-back chain
// relies on that error. Not thread-safe: the text system calls it under its
// exclusive lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "duve/text_style.h"
#include "platform/linux/font_face.h"
#include "util/error.h"

namespace duve::linux_text {

// What fontconfig matches by besides the family.
struct FaceStyle {
  float weight = 400.0f;
  FontStyle style = FontStyle::Normal;

  bool operator==(const FaceStyle&) const = default;
};

class FontMatcher {
 public:
  FontMatcher();
  ~FontMatcher();
  FontMatcher(const FontMatcher&) = delete;
  FontMatcher& operator=(const FontMatcher&) = delete;

  // Registers a face from memory; `source` must stay valid (its owner keeps
  // the bytes alive).
  util::Result<void> add_memory_face(FT_Face face, const FaceSource& source);

  // The best face of `family` from memory, else from the installed fonts, or
  // an error when neither has the family. Generic families ("sans-serif",
  // "monospace", ...) accept whatever fontconfig picks.
  util::Result<FaceSource> match_family(std::string_view family, FaceStyle style);

  // A face that has a glyph for `c`, preferring colour faces for emoji, or
  // none when no font has it.
  std::optional<FaceSource> fallback_for(char32_t c, FaceStyle style, bool emoji);

  // The family name of every installed face, then of every face from memory.
  std::vector<std::string> family_names();

 private:
  FcPattern* make_pattern(std::string_view family, FaceStyle style) const;
  std::optional<FaceSource> source_of(FcPattern* match) const;

  FcConfig* config_ = nullptr;
  FcFontSet* memory_set_ = nullptr;
  // Faces added from memory, by the key fontconfig knows them under.
  std::vector<std::pair<std::string, FaceSource>> memory_sources_;
};

}  // namespace duve::linux_text
