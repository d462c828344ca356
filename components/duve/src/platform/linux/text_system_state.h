#pragma once
// The font tables of the Linux text system, shared by its operations.

#include <atomic>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "duve/platform/linux/text_system.h"
#include "duve/text_system/hasher.h"
#include "platform/linux/font_face.h"
#include "platform/linux/font_matcher.h"

namespace duve::linux_text {

// A face as one font id: the face with the request's features and its own
// fall-back families.
struct LoadedFont {
  std::shared_ptr<FontFace> face;
  FontFeatures feature_settings;
  std::vector<hb_feature_t> features;
  std::vector<std::string> fallback_families;
  FaceStyle style;
  // Ids of the fall-back families once looked up (none for a family that
  // failed); empty until first needed.
  std::optional<std::vector<std::optional<FontId>>> fallback_ids;
};

class FreeTypeLibrary {
 public:
  FreeTypeLibrary();
  ~FreeTypeLibrary();
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

struct FallbackKey {
  char32_t c;
  FaceStyle style;
  bool emoji;

  bool operator==(const FallbackKey&) const = default;
};

struct FallbackKeyHash {
  size_t operator()(const FallbackKey& k) const {
    FastHasher h;
    h.write_u32(k.c);
    h.write_f32(k.style.weight);
    h.write_u8(static_cast<uint8_t>(k.style.style));
    h.write_bool(k.emoji);
    return h.finish();
  }
};

}  // namespace duve::linux_text

namespace duve {

struct LinuxTextSystem::State {
  State();
  ~State();

  // Everything below needs `lock` held exclusively unless it says otherwise.
  util::Result<FontId> font_id_locked(const Font& font);
  util::Result<FontId> register_face(const linux_text::FaceSource& source, const FontFeatures& features,
                                     std::vector<std::string> fallback_families, linux_text::FaceStyle style);
  // A face for a character the run's font lacks, cached per code point.
  std::optional<FontId> fallback_font(char32_t c, linux_text::FaceStyle style, bool emoji);
  // The ids of a font's own fall-back families, looked up once.
  const std::vector<std::optional<FontId>>& fallback_ids(linux_text::LoadedFont& font);
  // With `lock` held in either mode.
  linux_text::LoadedFont& font(FontId id);

  std::shared_mutex lock;
  linux_text::FreeTypeLibrary library;
  linux_text::FontMatcher matcher;
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> owned_blobs;
  std::unordered_map<std::string, std::shared_ptr<linux_text::FontFace>> faces;
  std::vector<std::unique_ptr<linux_text::LoadedFont>> fonts;
  std::unordered_map<Font, FontId, FontHash> font_selections;
  std::unordered_map<std::string, FontId> ids_by_face_key;
  std::unordered_map<linux_text::FallbackKey, std::optional<FontId>, linux_text::FallbackKeyHash> fallbacks;
  std::atomic<size_t> fallback_lookups{0};
  // Reused by every shaping call (under the exclusive lock).
  hb_buffer_t* buffer = nullptr;
};

}  // namespace duve
