#include "assets/assets.h"

#include <algorithm>
#include <string>

#include "asset_table.h"

namespace qz_assets {

std::span<const AssetEntry> Assets::entries() { return asset_table(); }

std::optional<AssetEntry> Assets::get(std::string_view path) {
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  const auto table = asset_table();
  auto it = std::lower_bound(table.begin(), table.end(), std::string_view(normalized),
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == table.end() || it->path != normalized) return std::nullopt;
  return *it;
}

util::Result<std::optional<duve::AssetBytes>> Assets::load(std::string_view path) const {
  auto entry = get(path);
  if (!entry) return std::optional<duve::AssetBytes>();
  return std::optional(duve::AssetBytes::borrowed(entry->bytes));
}

util::Result<std::vector<duve::SharedString>> Assets::list(std::string_view prefix) const {
  const auto table = asset_table();
  // Sorted by bytes: the matches form one run starting at the first path
  // not below the prefix.
  auto it = std::lower_bound(table.begin(), table.end(), prefix,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  std::vector<duve::SharedString> out;
  for (; it != table.end() && it->path.starts_with(prefix); ++it) {
    out.push_back(duve::SharedString::from_static(it->path));
  }
  return out;
}

std::span<const std::pair<std::string_view, std::string_view>> font_family_aliases() {
  static constexpr std::pair<std::string_view, std::string_view> aliases[] = {
      {"Lilex", "JetBrains Mono"},
      {"LilexDuo", "JetBrains Mono"},
      {"Lilex Nerd Font", "JetBrains Mono"},
  };
  return aliases;
}

}  // namespace qz_assets
