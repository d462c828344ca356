#pragma once
// The embedded asset store: icons, the application's images and its fonts,
// compiled into the program and served from memory by path. The UI
// framework uses it as its asset source; nothing is copied on load.
//
//   qz_assets::Assets assets;
//   auto bytes = assets.load("icons/file_icons/rust.svg");   // borrowed bytes
//   auto fonts = assets.list("fonts/");                       // sorted paths
//
// Safe to use from any thread: the table is static and read-only.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "duve/asset_source.h"

namespace qz_assets {

struct AssetEntry {
  std::string_view path;  // "/"-separated, relative to the asset root
  std::span<const uint8_t> bytes;
};

class Assets final : public duve::AssetSource {
 public:
  // The entry at `path` (backslashes count as "/"), found by binary search.
  static std::optional<AssetEntry> get(std::string_view path);
  // Every entry, sorted by path in byte order.
  static std::span<const AssetEntry> entries();

  util::Result<std::optional<duve::AssetBytes>> load(std::string_view path) const override;
  // Paths beginning with `prefix` (a plain byte prefix), in table order.
  util::Result<std::vector<duve::SharedString>> list(std::string_view prefix) const override;
};

// Font families the application asks for that the embedded fonts serve under
// another name: (requested family, embedded family). The text system
// registers these aliases when it loads the embedded fonts.
std::span<const std::pair<std::string_view, std::string_view>> font_family_aliases();

}  // namespace qz_assets
