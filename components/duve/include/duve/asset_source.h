#pragma once
// Where the framework reads embedded resources (icons, fonts and other files
// shipped with the application) by path.
//
// `load` distinguishes a failure (an error) from an asset that does not exist
// (success with nothing): an icon whose file is missing is simply not drawn,
// while a failing source is reported. Implementations are shared read-only
// between threads (the SVG renderer and image loading run in background
// tasks), so both operations must be safe to call concurrently.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "duve/shared_string.h"
#include "util/error.h"

namespace duve {

// An asset's bytes: borrowed when they live for the whole run (compiled in),
// otherwise shared by reference count. Copies are cheap.
class AssetBytes {
 public:
  static AssetBytes borrowed(std::span<const uint8_t> bytes) { return AssetBytes(bytes, nullptr); }
  static AssetBytes owned(std::vector<uint8_t> bytes) {
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return AssetBytes(*shared, shared);
  }

  std::span<const uint8_t> data() const { return view_; }

 private:
  AssetBytes(std::span<const uint8_t> view, std::shared_ptr<const std::vector<uint8_t>> owner)
      : view_(view), owner_(std::move(owner)) {}

  std::span<const uint8_t> view_;
  std::shared_ptr<const std::vector<uint8_t>> owner_;
};

class AssetSource {
 public:
  virtual ~AssetSource() = default;

  // The asset at `path`; nothing when there is none.
  virtual util::Result<std::optional<AssetBytes>> load(std::string_view path) const = 0;
  // The paths that start with `prefix`.
  virtual util::Result<std::vector<SharedString>> list(std::string_view prefix) const = 0;
};

// The source the application starts with: it holds no assets.
class EmptyAssetSource final : public AssetSource {
 public:
  util::Result<std::optional<AssetBytes>> load(std::string_view) const override { return std::nullopt; }
  util::Result<std::vector<SharedString>> list(std::string_view) const override {
    return std::vector<SharedString>{};
  }
};

}  // namespace duve
