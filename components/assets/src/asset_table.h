#pragma once
// The generated table of embedded files (gather_assets.py), sorted by path.

#include <span>

#include "assets/assets.h"

namespace qz_assets {

const std::span<const AssetEntry> asset_table();

}  // namespace qz_assets
