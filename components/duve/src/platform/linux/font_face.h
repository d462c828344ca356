#pragma once
// One loaded font face: a FreeType face for metrics and rasterising and a
// HarfBuzz font for shaping, over the same bytes (a mapped file or a font
// added from memory).
//
// Shaping and glyph lookups may run on any thread at once (the HarfBuzz font
// is immutable); rasterising goes through the FreeType face under the face's
// own lock. Faces live as long as the text system that loaded them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "duve/text_system/platform_text_system.h"
#include "util/error.h"

namespace duve::linux_text {

// Where a face's bytes come from: a font file, or bytes added from memory
// (kept alive by `owner`). `index` is the face in a collection, with a named
// instance of a variable font in its high 16 bits.
struct FaceSource {
  std::string path;
  std::span<const uint8_t> bytes;
  std::shared_ptr<const void> owner;
  uint32_t index = 0;

  // Identifies the face among every face loaded: the path, or the bytes'
  // address, with the index.
  std::string key() const;
};

// A face's device-pixel bitmap: coverage bytes, or blue-green-red-alpha with
// straight alpha for colour glyphs.
struct GlyphBitmap {
  Bounds<DevicePixels> bounds;
  std::vector<uint8_t> bytes;
};

class FontFace {
 public:
  static util::Result<std::shared_ptr<FontFace>> load(FT_Library library, const FaceSource& source);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  hb_font_t* hb_font() const { return hb_font_; }
  const FontMetrics& metrics() const { return metrics_; }
  // Colour glyphs (bitmap strikes or colour layers): shaped glyphs of this
  // face are emoji.
  bool is_color() const { return is_color_; }
  const std::string& family() const { return family_; }
  const std::string& postscript_name() const { return postscript_name_; }
  bool from_memory() const { return from_memory_; }

  std::optional<GlyphId> glyph_for_char(char32_t c) const;
  bool has_char(char32_t c) const { return glyph_for_char(c).has_value(); }
  util::Result<Size<float>> advance(GlyphId glyph) const;
  util::Result<Bounds<float>> typographic_bounds(GlyphId glyph) const;

  // Renders the glyph at the size, scale and subpixel offset `params` ask,
  // in colour when they ask for an emoji. The bounds are relative to the
  // glyph's device origin, y down.
  util::Result<GlyphBitmap> render(const GlyphRenderParams& params);

 private:
  FontFace() = default;

  static FontMetrics read_metrics(hb_font_t* font, FT_Face ft);

  util::Result<GlyphBitmap> render_outline(const GlyphRenderParams& params);
  util::Result<GlyphBitmap> render_color(const GlyphRenderParams& params);

  hb_blob_t* blob_ = nullptr;
  std::shared_ptr<const void> owner_;
  FT_Face ft_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  unsigned glyph_count_ = 0;
  FontMetrics metrics_;
  bool is_color_ = false;
  bool from_memory_ = false;
  std::string family_;
  std::string postscript_name_;
  // FreeType faces are not safe to use from two threads at once.
  std::mutex ft_lock_;
};

}  // namespace duve::linux_text
