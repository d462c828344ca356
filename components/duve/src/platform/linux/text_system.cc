#include "duve/platform/linux/text_system.h"

#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "platform/linux/text_system_state.h"
#include "util/fatal.h"
#include "util/log.h"

namespace duve::linux_text {

FreeTypeLibrary::FreeTypeLibrary() {
  if (FT_Init_FreeType(&library_)) util::fatal("FreeType could not be initialised");
}

FreeTypeLibrary::~FreeTypeLibrary() { FT_Done_FreeType(library_); }

namespace {

// The families a requested family stands for, tried in order: the
// application's own names map to the fonts it embeds, and to the packaged
// fonts that take their place when it does not.
std::vector<std::string_view> family_candidates(std::string_view family) {
  if (family == ".ZozSans" || family == "Zoz Plex Sans") return {"IBM Plex Sans", "Inter"};
  if (family == ".ZozMono" || family == "Zoz Plex Mono") return {"Lilex", "JetBrains Mono"};
  if (family == ".SystemUIFont") return {"Inter", "sans-serif"};
  return {family};
}

std::vector<hb_feature_t> hb_features(const FontFeatures& features) {
  std::vector<hb_feature_t> out;
  for (const auto& [tag, value] : features.entries()) {
    out.push_back(hb_feature_t{
        .tag = hb_tag_from_string(tag.data(), static_cast<int>(tag.size())),
        .value = value,
        .start = HB_FEATURE_GLOBAL_START,
        .end = HB_FEATURE_GLOBAL_END,
    });
  }
  return out;
}

}  // namespace
}  // namespace duve::linux_text

namespace duve {

using linux_text::FaceSource;
using linux_text::FaceStyle;
using linux_text::FontFace;
using linux_text::LoadedFont;

LinuxTextSystem::State::State() : buffer(hb_buffer_create()) {}

LinuxTextSystem::State::~State() {
  hb_buffer_destroy(buffer);
  // Faces go before the FreeType library that made them.
  fonts.clear();
  faces.clear();
}

LoadedFont& LinuxTextSystem::State::font(FontId id) {
  if (id.value >= fonts.size()) util::fatal(fmt::format("font id {} was not handed out by this text system", id.value));
  return *fonts[id.value];
}

util::Result<FontId> LinuxTextSystem::State::register_face(const FaceSource& source, const FontFeatures& features,
                                                           std::vector<std::string> fallback_families,
                                                           FaceStyle style) {
  std::string key = fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}", source.key(), features, fmt::join(fallback_families, "\x1e"),
                                style.weight, static_cast<int>(style.style));
  if (auto it = ids_by_face_key.find(key); it != ids_by_face_key.end()) return it->second;

  std::shared_ptr<FontFace> face;
  std::string face_key = source.key();
  if (auto it = faces.find(face_key); it != faces.end()) {
    face = it->second;
  } else {
    face = QZ_TRY(FontFace::load(library.get(), source));
    faces.emplace(face_key, face);
  }

  FontId id{fonts.size()};
  fonts.push_back(std::make_unique<LoadedFont>(LoadedFont{
      .face = std::move(face),
      .feature_settings = features,
      .features = linux_text::hb_features(features),
      .fallback_families = std::move(fallback_families),
      .style = style,
      .fallback_ids = std::nullopt,
  }));
  ids_by_face_key.emplace(std::move(key), id);
  return id;
}

util::Result<FontId> LinuxTextSystem::State::font_id_locked(const Font& request) {
  if (auto it = font_selections.find(request); it != font_selections.end()) return it->second;

  FaceStyle style{request.weight.value, request.style};
  std::vector<std::string> fallback_families;
  if (request.fallbacks) {
    for (const auto& family : request.fallbacks->families()) fallback_families.emplace_back(family.view());
  }

  std::optional<util::Error> first_error;
  for (std::string_view family : linux_text::family_candidates(request.family.view())) {
    auto source = matcher.match_family(family, style);
    util::Result<FontId> id = source ? register_face(*source, request.features, fallback_families, style)
                                     : util::Result<FontId>(std::unexpected(source.error()));
    if (id) {
      font_selections.emplace(request, *id);
      return *id;
    }
    if (!first_error) first_error = id.error();
  }
  return std::unexpected(*first_error);
}

std::optional<FontId> LinuxTextSystem::State::fallback_font(char32_t c, FaceStyle style, bool emoji) {
  linux_text::FallbackKey key{c, style, emoji};
  if (auto it = fallbacks.find(key); it != fallbacks.end()) return it->second;

  ++fallback_lookups;
  std::optional<FontId> id;
  if (auto source = matcher.fallback_for(c, style, emoji)) {
    auto registered = register_face(*source, FontFeatures(), {}, style);
    if (registered) {
      id = *registered;
    } else {
      QZ_WARN("fallback face for U+{:04X} cannot be loaded: {}", static_cast<uint32_t>(c), registered.error());
    }
  }
  fallbacks.emplace(key, id);
  return id;
}

const std::vector<std::optional<FontId>>& LinuxTextSystem::State::fallback_ids(LoadedFont& loaded) {
  if (!loaded.fallback_ids) {
    std::vector<std::optional<FontId>> ids;
    // Copied: looking the families up may grow the font list.
    std::vector<std::string> families = loaded.fallback_families;
    FontFeatures features = loaded.feature_settings;
    FaceStyle style = loaded.style;
    for (const auto& family : families) {
      Font request{.family = SharedString(family), .features = features, .weight = FontWeight{style.weight},
                   .style = style.style};
      auto id = font_id_locked(request);
      ids.push_back(id ? std::optional<FontId>(*id) : std::nullopt);
    }
    loaded.fallback_ids = std::move(ids);
  }
  return *loaded.fallback_ids;
}

LinuxTextSystem::LinuxTextSystem() : state_(std::make_unique<State>()) {}

LinuxTextSystem::~LinuxTextSystem() = default;

util::Result<void> LinuxTextSystem::add_fonts(std::vector<FontBlob> blobs) {
  std::unique_lock write(state_->lock);
  struct Pending {
    FaceSource source;
    long faces;
  };
  std::vector<Pending> pending;
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> owned;
  // Every blob is checked before any is registered: a bad one registers
  // nothing of this call.
  for (FontBlob& blob : blobs) {
    FaceSource source;
    if (auto* bytes = std::get_if<std::vector<uint8_t>>(&blob.bytes)) {
      auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
      source.bytes = *shared;
      source.owner = shared;
      owned.push_back(shared);
    } else {
      source.bytes = std::get<std::span<const uint8_t>>(blob.bytes);
    }
    FT_Face probe = nullptr;
    if (source.bytes.empty() || FT_New_Memory_Face(state_->library.get(), source.bytes.data(),
                                                   static_cast<FT_Long>(source.bytes.size()), -1, &probe)) {
      return util::fail("Could not load an embedded font.");
    }
    long faces = probe->num_faces;
    FT_Done_Face(probe);
    pending.push_back({std::move(source), faces});
  }

  for (const Pending& p : pending) {
    for (long index = 0; index < p.faces; ++index) {
      FaceSource source = p.source;
      source.index = static_cast<uint32_t>(index);
      FT_Face face = nullptr;
      if (FT_New_Memory_Face(state_->library.get(), source.bytes.data(), static_cast<FT_Long>(source.bytes.size()),
                             index, &face)) {
        return util::fail("Could not load an embedded font.");
      }
      auto added = state_->matcher.add_memory_face(face, source);
      FT_Done_Face(face);
      QZ_TRY_CONTEXT(std::move(added), "Could not load an embedded font.");
    }
  }
  for (auto& blob : owned) state_->owned_blobs.push_back(std::move(blob));
  return {};
}

std::vector<std::string> LinuxTextSystem::all_font_names() {
  std::unique_lock write(state_->lock);
  return state_->matcher.family_names();
}

util::Result<FontId> LinuxTextSystem::font_id(const Font& font) {
  {
    std::shared_lock read(state_->lock);
    if (auto it = state_->font_selections.find(font); it != state_->font_selections.end()) return it->second;
  }
  std::unique_lock write(state_->lock);
  return state_->font_id_locked(font);
}

namespace {

// The face behind an id; faces outlive every lock.
FontFace& face_of(LinuxTextSystem::State& state, FontId id) {
  std::shared_lock read(state.lock);
  return *state.font(id).face;
}

}  // namespace

FontMetrics LinuxTextSystem::font_metrics(FontId font_id) { return face_of(*state_, font_id).metrics(); }

util::Result<Bounds<float>> LinuxTextSystem::typographic_bounds(FontId font_id, GlyphId glyph_id) {
  return face_of(*state_, font_id).typographic_bounds(glyph_id);
}

util::Result<Size<float>> LinuxTextSystem::advance(FontId font_id, GlyphId glyph_id) {
  return face_of(*state_, font_id).advance(glyph_id);
}

std::optional<GlyphId> LinuxTextSystem::glyph_for_char(FontId font_id, char32_t c) {
  return face_of(*state_, font_id).glyph_for_char(c);
}

util::Result<Bounds<DevicePixels>> LinuxTextSystem::glyph_raster_bounds(const GlyphRenderParams& params) {
  auto bitmap = QZ_TRY(face_of(*state_, params.font_id).render(params));
  return bitmap.bounds;
}

util::Result<RasterizedGlyph> LinuxTextSystem::rasterize_glyph(const GlyphRenderParams& params,
                                                               const Bounds<DevicePixels>& raster_bounds) {
  if (raster_bounds.size.width.value <= 0 || raster_bounds.size.height.value <= 0) {
    return util::fail("glyph bounds are empty");
  }
  auto bitmap = QZ_TRY(face_of(*state_, params.font_id).render(params));
  size_t pixel_bytes = params.is_emoji ? 4 : 1;
  if (bitmap.bounds == raster_bounds) return RasterizedGlyph{raster_bounds.size, std::move(bitmap.bytes)};

  // Bounds from elsewhere: place the rendering inside them.
  RasterizedGlyph out{raster_bounds.size, {}};
  size_t width = static_cast<size_t>(raster_bounds.size.width.value);
  out.bytes.assign(width * static_cast<size_t>(raster_bounds.size.height.value) * pixel_bytes, 0);
  int32_t source_width = bitmap.bounds.size.width.value;
  for (int32_t y = 0; y < bitmap.bounds.size.height.value; ++y) {
    int32_t ty = bitmap.bounds.origin.y.value + y - raster_bounds.origin.y.value;
    if (ty < 0 || ty >= raster_bounds.size.height.value) continue;
    for (int32_t x = 0; x < source_width; ++x) {
      int32_t tx = bitmap.bounds.origin.x.value + x - raster_bounds.origin.x.value;
      if (tx < 0 || tx >= raster_bounds.size.width.value) continue;
      std::memcpy(&out.bytes[(static_cast<size_t>(ty) * width + static_cast<size_t>(tx)) * pixel_bytes],
                  &bitmap.bytes[(static_cast<size_t>(y) * source_width + static_cast<size_t>(x)) * pixel_bytes],
                  pixel_bytes);
    }
  }
  return out;
}

TextRenderingMode LinuxTextSystem::recommended_rendering_mode(FontId, Pixels) { return TextRenderingMode::Grayscale; }

LinuxTextSystem::FontDescription LinuxTextSystem::describe(FontId font_id) {
  const FontFace& face = face_of(*state_, font_id);
  return {face.family(), face.postscript_name(), face.from_memory()};
}

size_t LinuxTextSystem::fallback_lookups() const { return state_->fallback_lookups.load(); }

}  // namespace duve
