#include "platform/linux/atlas.h"

#include <fmt/format.h>

#include <algorithm>

#include "util/fatal.h"

namespace duve::linux_platform {
namespace {

constexpr int32_t kMinTextureSide = 1024;
constexpr int32_t kMaxTextureSide = 16384;

int32_t bytes_per_pixel(AtlasTextureKind kind) { return kind == AtlasTextureKind::Polychrome ? 4 : 1; }

}  // namespace

GlAtlas::GlAtlas(int32_t max_texture_size) : max_texture_size_(std::max(max_texture_size, 1)) {}

GlAtlas::TextureList& GlAtlas::list(AtlasTextureKind kind) {
  return kind == AtlasTextureKind::Polychrome ? polychrome_ : monochrome_;
}

const GlAtlas::TextureList& GlAtlas::list(AtlasTextureKind kind) const {
  return kind == AtlasTextureKind::Polychrome ? polychrome_ : monochrome_;
}

GlAtlas::Texture* GlAtlas::find(AtlasTextureId id) {
  if (id.kind == AtlasTextureKind::Subpixel) return nullptr;
  auto& textures = list(id.kind).textures;
  if (id.index >= textures.size() || !textures[id.index]) return nullptr;
  return &*textures[id.index];
}

const GlAtlas::Texture* GlAtlas::find(AtlasTextureId id) const { return const_cast<GlAtlas*>(this)->find(id); }

GlAtlas::Texture& GlAtlas::create_texture(AtlasTextureKind kind, Size<DevicePixels> min_size) {
  const int32_t low = std::min(kMinTextureSide, max_texture_size_);
  const int32_t high = std::min(kMaxTextureSide, max_texture_size_);
  Size<DevicePixels> size{device_px(std::clamp(min_size.width.value, low, high)),
                          device_px(std::clamp(min_size.height.value, low, high))};
  TextureList& textures = list(kind);
  uint32_t index;
  if (!textures.free_list.empty()) {
    index = textures.free_list.back();
    textures.free_list.pop_back();
  } else {
    index = static_cast<uint32_t>(textures.textures.size());
    textures.textures.emplace_back();
  }
  textures.textures[index] = Texture{{index, kind}, ShelfAllocator(size)};
  return *textures.textures[index];
}

util::Result<std::optional<AtlasTile>> GlAtlas::get_or_insert_with(const AtlasKey& key, AtlasBuilder build) {
  std::lock_guard lock(mutex_);
  if (auto it = tiles_by_key_.find(key); it != tiles_by_key_.end()) return it->second;

  AtlasBuilder::Result built = build();
  if (!built) return std::unexpected(std::move(built.error()));
  if (!built->has_value()) return std::nullopt;
  AtlasBitmap& bitmap = **built;

  const AtlasTextureKind kind = atlas_texture_kind(key);
  if (kind == AtlasTextureKind::Subpixel) util::fatal("subpixel glyphs are not supported by the OpenGL atlas");
  const Size<DevicePixels> size = bitmap.size;
  if (size.width.value <= 0 || size.height.value <= 0) {
    return util::fail("cannot store an empty {}x{} bitmap in the atlas", size.width.value, size.height.value);
  }
  std::span<const uint8_t> bytes = bitmap.bytes();
  const size_t expected = static_cast<size_t>(size.width.value) * static_cast<size_t>(size.height.value) *
                          static_cast<size_t>(bytes_per_pixel(kind));
  if (bytes.size() != expected) {
    return util::fail("an atlas bitmap of {}x{} pixels needs {} bytes, got {}", size.width.value, size.height.value,
                      expected, bytes.size());
  }

  // The newest texture first: older ones are likely full.
  Texture* texture = nullptr;
  std::optional<AtlasAllocation> allocation;
  auto& textures = list(kind).textures;
  for (size_t i = textures.size(); i-- > 0 && !allocation;) {
    if (!textures[i]) continue;
    allocation = textures[i]->allocator.allocate(size);
    if (allocation) texture = &*textures[i];
  }
  if (!allocation) {
    texture = &create_texture(kind, size);
    allocation = texture->allocator.allocate(size);
    if (!allocation) return util::fail("failed to allocate");
  }
  ++texture->live_atlas_keys;

  AtlasTile tile;
  tile.texture_id = texture->id;
  tile.tile_id = allocation->id;
  tile.padding = 0;
  tile.bounds = {allocation->rectangle.origin, size};

  std::vector<uint8_t> owned;
  if (auto* vector = std::get_if<std::vector<uint8_t>>(&bitmap.storage)) {
    owned = std::move(*vector);
  } else {
    owned.assign(bytes.begin(), bytes.end());
  }
  texture->pending.push_back({tile.bounds, std::move(owned)});
  tiles_by_key_.emplace(key, tile);
  return tile;
}

void GlAtlas::remove(const AtlasKey& key) {
  std::lock_guard lock(mutex_);
  auto it = tiles_by_key_.find(key);
  if (it == tiles_by_key_.end()) return;
  const AtlasTextureId id = it->second.texture_id;
  // The key goes at once: removing it twice must not give up a second use,
  // and once its texture is freed the slot may hold another texture.
  tiles_by_key_.erase(it);
  Texture* texture = find(id);
  if (texture == nullptr) return;
  if (texture->live_atlas_keys > 1) {
    --texture->live_atlas_keys;
    return;
  }
  if (texture->name != 0) released_.push_back(texture->name);
  TextureList& textures = list(id.kind);
  textures.textures[id.index].reset();
  textures.free_list.push_back(id.index);
}

void GlAtlas::flush(const GlApi& gl) {
  std::lock_guard lock(mutex_);
  if (!released_.empty()) {
    gl.DeleteTextures(static_cast<GLsizei>(released_.size()), released_.data());
    released_.clear();
  }
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (TextureList* textures : {&monochrome_, &polychrome_}) {
    for (std::optional<Texture>& slot : textures->textures) {
      if (!slot || (slot->name != 0 && slot->pending.empty())) continue;
      Texture& texture = *slot;
      const bool colour = texture.id.kind == AtlasTextureKind::Polychrome;
      const GLenum format = colour ? GL_RGBA : GL_RED;
      gl.ActiveTexture(GL_TEXTURE0);
      if (texture.name == 0) {
        gl.GenTextures(1, &texture.name);
        gl.BindTexture(GL_TEXTURE_2D, texture.name);
        const Size<DevicePixels> size = texture.allocator.size();
        gl.TexImage2D(GL_TEXTURE_2D, 0, colour ? GL_RGBA8 : GL_R8, size.width.value, size.height.value, 0, format,
                      GL_UNSIGNED_BYTE, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (colour) {
          // Bitmaps arrive blue first; the swizzle serves OpenGL ES too, which
          // cannot upload BGRA.
          gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
          gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
        }
      } else {
        gl.BindTexture(GL_TEXTURE_2D, texture.name);
      }
      for (const PendingUpload& upload : texture.pending) {
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, upload.bounds.origin.x.value, upload.bounds.origin.y.value,
                         upload.bounds.size.width.value, upload.bounds.size.height.value, format, GL_UNSIGNED_BYTE,
                         upload.bytes.data());
      }
      texture.pending.clear();
      texture.pending.shrink_to_fit();
    }
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);
}

GlAtlas::GlTexture GlAtlas::texture(AtlasTextureId id) const {
  std::lock_guard lock(mutex_);
  const Texture* texture = find(id);
  if (texture == nullptr) {
    util::fatal(fmt::format("no atlas texture {} of kind {}", id.index, static_cast<uint32_t>(id.kind)));
  }
  return {texture->name, texture->allocator.size()};
}

void GlAtlas::release_gl(const GlApi& gl) {
  std::lock_guard lock(mutex_);
  for (TextureList* textures : {&monochrome_, &polychrome_}) {
    for (std::optional<Texture>& slot : textures->textures) {
      if (slot && slot->name != 0) released_.push_back(std::exchange(slot->name, 0));
    }
  }
  if (!released_.empty()) gl.DeleteTextures(static_cast<GLsizei>(released_.size()), released_.data());
  released_.clear();
}

std::optional<Size<DevicePixels>> GlAtlas::texture_size(AtlasTextureId id) const {
  std::lock_guard lock(mutex_);
  const Texture* texture = find(id);
  if (texture == nullptr) return std::nullopt;
  return texture->allocator.size();
}

size_t GlAtlas::live_texture_count(AtlasTextureKind kind) const {
  std::lock_guard lock(mutex_);
  if (kind == AtlasTextureKind::Subpixel) return 0;
  const auto& textures = list(kind).textures;
  return static_cast<size_t>(
      std::count_if(textures.begin(), textures.end(), [](const auto& t) { return t.has_value(); }));
}

}  // namespace duve::linux_platform
