#include "platform/linux/font_face.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include <hb-ot.h>

namespace duve::linux_text {
namespace {

// A quarter pixel in FreeType's 26.6 fixed point.
constexpr FT_Pos kQuarterPixel = 16;

// Copies a FreeType bitmap into rows of `width` bytes per pixel row.
std::vector<uint8_t> copy_rows(const FT_Bitmap& bitmap, size_t bytes_per_pixel) {
  size_t row_bytes = static_cast<size_t>(bitmap.width) * bytes_per_pixel;
  std::vector<uint8_t> out(row_bytes * bitmap.rows);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const uint8_t* src = bitmap.pitch >= 0 ? bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch
                                           : bitmap.buffer + static_cast<ptrdiff_t>(bitmap.rows - 1 - y) * -bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (unsigned x = 0; x < bitmap.width; ++x) out[y * row_bytes + x] = (src[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    } else {
      std::memcpy(out.data() + y * row_bytes, src, row_bytes);
    }
  }
  return out;
}

// Premultiplied blue-green-red-alpha pixels of a bitmap, whatever its mode.
std::vector<uint8_t> premultiplied_bgra(const FT_Bitmap& bitmap) {
  if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) return copy_rows(bitmap, 4);
  // A plain glyph in a colour font: black at its coverage.
  std::vector<uint8_t> gray = copy_rows(bitmap, 1);
  std::vector<uint8_t> out(gray.size() * 4, 0);
  for (size_t i = 0; i < gray.size(); ++i) out[i * 4 + 3] = gray[i];
  return out;
}

// Scales a premultiplied bitmap placed at (left, -top) by `scale`, averaging
// the source pixels each destination pixel covers.
GlyphBitmap resample(const std::vector<uint8_t>& src, int width, int height, int left, int top, float scale) {
  int x0 = static_cast<int>(std::floor(static_cast<float>(left) * scale));
  int y0 = static_cast<int>(std::floor(static_cast<float>(-top) * scale));
  int x1 = static_cast<int>(std::ceil(static_cast<float>(left + width) * scale));
  int y1 = static_cast<int>(std::ceil(static_cast<float>(-top + height) * scale));
  GlyphBitmap out;
  out.bounds = {{device_px(x0), device_px(y0)}, {device_px(x1 - x0), device_px(y1 - y0)}};
  out.bytes.assign(static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0) * 4, 0);
  float inverse = 1.0f / scale;
  for (int y = y0; y < y1; ++y) {
    float sy0 = static_cast<float>(y) * inverse + static_cast<float>(top);
    float sy1 = sy0 + inverse;
    for (int x = x0; x < x1; ++x) {
      float sx0 = static_cast<float>(x) * inverse - static_cast<float>(left);
      float sx1 = sx0 + inverse;
      float sum[4] = {0, 0, 0, 0};
      for (int sy = std::max(0, static_cast<int>(std::floor(sy0))); sy < std::min(height, static_cast<int>(std::ceil(sy1)));
           ++sy) {
        float wy = std::min(sy1, static_cast<float>(sy + 1)) - std::max(sy0, static_cast<float>(sy));
        if (wy <= 0) continue;
        for (int sx = std::max(0, static_cast<int>(std::floor(sx0)));
             sx < std::min(width, static_cast<int>(std::ceil(sx1))); ++sx) {
          float wx = std::min(sx1, static_cast<float>(sx + 1)) - std::max(sx0, static_cast<float>(sx));
          if (wx <= 0) continue;
          const uint8_t* p = &src[(static_cast<size_t>(sy) * width + sx) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += static_cast<float>(p[c]) * wx * wy;
        }
      }
      uint8_t* d = &out.bytes[(static_cast<size_t>(y - y0) * (x1 - x0) + (x - x0)) * 4];
      float area = inverse * inverse;
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c] / area), 0L, 255L));
    }
  }
  return out;
}

// The atlas keeps colour glyphs with straight alpha.
void unpremultiply(std::vector<uint8_t>& bgra) {
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    uint8_t alpha = bgra[i + 3];
    if (alpha == 0) continue;
    for (size_t c = 0; c < 3; ++c) {
      float straight = static_cast<float>(bgra[i + c]) / (static_cast<float>(alpha) / 255.0f);
      bgra[i + c] = static_cast<uint8_t>(std::min(255.0f, std::trunc(straight)));
    }
  }
}

}  // namespace

std::string FaceSource::key() const {
  if (!path.empty()) return fmt::format("{}#{}", path, index);
  return fmt::format("memory:{}#{}", static_cast<const void*>(bytes.data()), index);
}

util::Result<std::shared_ptr<FontFace>> FontFace::load(FT_Library library, const FaceSource& source) {
  std::shared_ptr<FontFace> face(new FontFace());
  std::string name = source.path.empty() ? std::string("font from memory") : source.path;
  if (!source.path.empty()) {
    face->blob_ = hb_blob_create_from_file_or_fail(source.path.c_str());
    if (!face->blob_) return util::fail("failed to read font file {}", source.path);
  } else {
    face->owner_ = source.owner;
    face->from_memory_ = true;
    face->blob_ = hb_blob_create(reinterpret_cast<const char*>(source.bytes.data()),
                                 static_cast<unsigned>(source.bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                 nullptr);
  }
  unsigned length = 0;
  const char* data = hb_blob_get_data(face->blob_, &length);
  if (FT_Error error = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data), length,
                                          static_cast<FT_Long>(source.index), &face->ft_face_)) {
    face->ft_face_ = nullptr;
    return util::fail("failed to load face {} of {}: FreeType error {}", source.index, name, error);
  }

  hb_face_t* hb_face = hb_face_create(face->blob_, source.index & 0xffff);
  face->glyph_count_ = hb_face_get_glyph_count(hb_face);
  face->hb_font_ = hb_font_create(hb_face);
  hb_face_destroy(hb_face);
  if (unsigned instance = source.index >> 16) hb_font_set_var_named_instance(face->hb_font_, instance - 1);
  hb_font_make_immutable(face->hb_font_);

  FT_Face ft = face->ft_face_;
  face->is_color_ = FT_HAS_COLOR(ft);
  face->family_ = ft->family_name ? ft->family_name : "";
  const char* postscript = FT_Get_Postscript_Name(ft);
  face->postscript_name_ = postscript ? postscript : "";

  face->metrics_ = read_metrics(face->hb_font_, ft);
  return face;
}

FontMetrics FontFace::read_metrics(hb_font_t* font, FT_Face ft) {
  // HarfBuzz reads the tables for bitmap-only faces too, where FreeType's
  // scalable metrics are empty; the font's scale is its units per em.
  hb_face_t* hb_face = hb_font_get_face(font);
  auto position = [&](hb_ot_metrics_tag_t tag) {
    hb_position_t value = 0;
    hb_ot_metrics_get_position_with_fallback(font, tag, &value);
    return static_cast<float>(value);
  };
  FontMetrics m;
  m.units_per_em = hb_face_get_upem(hb_face);
  m.ascent = position(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
  m.descent = position(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
  m.line_gap = position(HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP);
  m.underline_position = position(HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
  m.underline_thickness = position(HB_OT_METRICS_TAG_UNDERLINE_SIZE);
  m.cap_height = position(HB_OT_METRICS_TAG_CAP_HEIGHT);
  m.x_height = position(HB_OT_METRICS_TAG_X_HEIGHT);

  // The font-wide box from the head table (xMin, yMin, xMax, yMax at 36).
  hb_blob_t* head = hb_face_reference_table(hb_face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(hb_blob_get_data(head, &length));
  if (length >= 44) {
    auto at = [&](unsigned offset) { return static_cast<float>(static_cast<int16_t>((bytes[offset] << 8) | bytes[offset + 1])); };
    m.bounding_box = {{at(36), at(38)}, {at(40) - at(36), at(42) - at(38)}};
  } else {
    m.bounding_box = {{static_cast<float>(ft->bbox.xMin), static_cast<float>(ft->bbox.yMin)},
                      {static_cast<float>(ft->bbox.xMax - ft->bbox.xMin), static_cast<float>(ft->bbox.yMax - ft->bbox.yMin)}};
  }
  hb_blob_destroy(head);
  return m;
}

FontFace::~FontFace() {
  if (hb_font_) hb_font_destroy(hb_font_);
  if (ft_face_) FT_Done_Face(ft_face_);
  if (blob_) hb_blob_destroy(blob_);
}

std::optional<GlyphId> FontFace::glyph_for_char(char32_t c) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(hb_font_, c, &glyph) || glyph == 0) return std::nullopt;
  return GlyphId{glyph};
}

util::Result<Size<float>> FontFace::advance(GlyphId glyph) const {
  if (glyph.value >= glyph_count_) return util::fail("glyph {} is not in font {}", glyph.value, postscript_name_);
  return Size<float>{static_cast<float>(hb_font_get_glyph_h_advance(hb_font_, glyph.value)), 0.0f};
}

util::Result<Bounds<float>> FontFace::typographic_bounds(GlyphId glyph) const {
  hb_glyph_extents_t extents;
  if (glyph.value >= glyph_count_ || !hb_font_get_glyph_extents(hb_font_, glyph.value, &extents)) {
    return util::fail("glyph {} of font {} has no extents", glyph.value, postscript_name_);
  }
  // Extents run from the top-left bearing downwards; bounds are y up.
  return Bounds<float>{{static_cast<float>(extents.x_bearing), static_cast<float>(extents.y_bearing + extents.height)},
                       {static_cast<float>(extents.width), static_cast<float>(-extents.height)}};
}

util::Result<GlyphBitmap> FontFace::render(const GlyphRenderParams& params) {
  if (params.glyph_id.value >= glyph_count_) {
    return util::fail("glyph {} is not in font {}", params.glyph_id.value, postscript_name_);
  }
  std::lock_guard guard(ft_lock_);
  return params.is_emoji ? render_color(params) : render_outline(params);
}

util::Result<GlyphBitmap> FontFace::render_outline(const GlyphRenderParams& params) {
  FT_F26Dot6 size = std::lround(params.font_size.value * params.scale_factor * 64.0f);
  if (size <= 0) return GlyphBitmap{};
  if (FT_Error error = FT_Set_Char_Size(ft_face_, 0, size, 72, 72)) {
    return util::fail("font {} cannot be sized to {} px: FreeType error {}", postscript_name_, size / 64.0, error);
  }
  // The subpixel variant shifts the outline right and down by quarter pixels.
  FT_Vector delta{params.subpixel_variant.x * kQuarterPixel, -params.subpixel_variant.y * kQuarterPixel};
  FT_Set_Transform(ft_face_, nullptr, &delta);
  FT_Error error = FT_Load_Glyph(ft_face_, params.glyph_id.value, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP);
  if (!error) error = FT_Render_Glyph(ft_face_->glyph, FT_RENDER_MODE_NORMAL);
  FT_Set_Transform(ft_face_, nullptr, nullptr);
  if (error) {
    return util::fail("glyph {} of font {} cannot be rendered: FreeType error {}", params.glyph_id.value,
                      postscript_name_, error);
  }

  FT_GlyphSlot slot = ft_face_->glyph;
  GlyphBitmap out;
  out.bounds = {{device_px(slot->bitmap_left), device_px(-slot->bitmap_top)},
                {device_px(static_cast<int32_t>(slot->bitmap.width)), device_px(static_cast<int32_t>(slot->bitmap.rows))}};
  out.bytes = copy_rows(slot->bitmap, 1);
  return out;
}

util::Result<GlyphBitmap> FontFace::render_color(const GlyphRenderParams& params) {
  float target_ppem = params.font_size.value * params.scale_factor;
  if (target_ppem <= 0.0f) return GlyphBitmap{};

  float source_ppem = target_ppem;
  FT_Error error = 0;
  if (FT_HAS_FIXED_SIZES(ft_face_) && !FT_IS_SCALABLE(ft_face_)) {
    // Bitmap strikes: the smallest at least as large as wanted, else the
    // largest, scaled afterwards.
    int best = 0;
    for (int i = 0; i < ft_face_->num_fixed_sizes; ++i) {
      float ppem = static_cast<float>(ft_face_->available_sizes[i].y_ppem) / 64.0f;
      float best_ppem = static_cast<float>(ft_face_->available_sizes[best].y_ppem) / 64.0f;
      bool fits = ppem >= target_ppem;
      bool best_fits = best_ppem >= target_ppem;
      if ((fits && (!best_fits || ppem < best_ppem)) || (!fits && !best_fits && ppem > best_ppem)) best = i;
    }
    error = FT_Select_Size(ft_face_, best);
    source_ppem = static_cast<float>(ft_face_->size->metrics.y_ppem);
  } else {
    error = FT_Set_Char_Size(ft_face_, 0, std::lround(target_ppem * 64.0f), 72, 72);
  }
  if (!error) error = FT_Load_Glyph(ft_face_, params.glyph_id.value, FT_LOAD_COLOR);
  if (!error && ft_face_->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
    error = FT_Render_Glyph(ft_face_->glyph, FT_RENDER_MODE_NORMAL);
  }
  if (error) {
    return util::fail("glyph {} of font {} cannot be rendered in colour: FreeType error {}", params.glyph_id.value,
                      postscript_name_, error);
  }

  FT_GlyphSlot slot = ft_face_->glyph;
  std::vector<uint8_t> pixels = premultiplied_bgra(slot->bitmap);
  int width = static_cast<int>(slot->bitmap.width);
  int height = static_cast<int>(slot->bitmap.rows);
  GlyphBitmap out;
  if (std::fabs(source_ppem - target_ppem) < 0.01f) {
    out.bounds = {{device_px(slot->bitmap_left), device_px(-slot->bitmap_top)}, {device_px(width), device_px(height)}};
    out.bytes = std::move(pixels);
  } else {
    out = resample(pixels, width, height, slot->bitmap_left, slot->bitmap_top, target_ppem / source_ppem);
  }
  unpremultiply(out.bytes);
  return out;
}

}  // namespace duve::linux_text
