#pragma once
// A window's sprite atlas over OpenGL textures: glyph masks and icons in
// one-byte coverage textures, emoji and images in colour textures. Tiles are
// packed shelf by shelf into textures of at least 1024 x 1024 pixels (larger
// for larger bitmaps, up to the context's limit), and a texture lives until
// its last tile is removed.
//
// The bookkeeping needs no GL context: bitmaps are kept until the renderer
// calls `flush` with its context current at the start of a frame, which
// creates new textures, uploads the bitmaps and deletes released textures.
// So painting and dropping images may happen whichever context is current.
//
// One mutex guards the atlas; builders run while it is held and must not call
// back into the same atlas. Shared by the platform window (painting) and its
// renderer (drawing), both on the main thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "duve/platform_atlas.h"
#include "platform/linux/atlas_allocator.h"
#include "platform/linux/gl_api.h"

namespace duve::linux_platform {

class GlAtlas final : public PlatformAtlas {
 public:
  // `max_texture_size` is the context's limit; textures never grow past it
  // (nor past 16384 pixels).
  explicit GlAtlas(int32_t max_texture_size);

  util::Result<std::optional<AtlasTile>> get_or_insert_with(const AtlasKey& key, AtlasBuilder build) override;
  // Forgets the key at once; the texture is released with its last tile.
  void remove(const AtlasKey& key) override;

  // Renderer side, with the renderer's context current.
  void flush(const GlApi& gl);
  struct GlTexture {
    GLuint name = 0;
    Size<DevicePixels> size;
  };
  // The texture of a tile handed out and not yet released; anything else is
  // a programming error that ends the process.
  GlTexture texture(AtlasTextureId id) const;
  // Deletes every GL texture (the renderer is going away with its context).
  void release_gl(const GlApi& gl);

  // For diagnostics and tests: the size of a live texture, and how many
  // textures of a kind are live.
  std::optional<Size<DevicePixels>> texture_size(AtlasTextureId id) const;
  size_t live_texture_count(AtlasTextureKind kind) const;

 private:
  struct PendingUpload {
    Bounds<DevicePixels> bounds;
    std::vector<uint8_t> bytes;
  };

  struct Texture {
    AtlasTextureId id;
    ShelfAllocator allocator;
    // Tiles handed out from this texture and not yet removed.
    uint32_t live_atlas_keys = 0;
    // 0 until the renderer's next flush creates it.
    GLuint name = 0;
    std::vector<PendingUpload> pending;
  };

  // Freed textures leave an empty slot; slots are reused last in, first out.
  struct TextureList {
    std::vector<std::optional<Texture>> textures;
    std::vector<uint32_t> free_list;
  };

  TextureList& list(AtlasTextureKind kind);
  const TextureList& list(AtlasTextureKind kind) const;
  Texture* find(AtlasTextureId id);
  const Texture* find(AtlasTextureId id) const;
  Texture& create_texture(AtlasTextureKind kind, Size<DevicePixels> min_size);

  mutable std::mutex mutex_;
  int32_t max_texture_size_;
  TextureList monochrome_;
  TextureList polychrome_;
  std::unordered_map<AtlasKey, AtlasTile> tiles_by_key_;
  // GL names of freed textures, deleted at the next flush.
  std::vector<GLuint> released_;
};

}  // namespace duve::linux_platform
