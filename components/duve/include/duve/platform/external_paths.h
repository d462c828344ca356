#pragma once
// File-system paths handed over by the operating system: dragged onto a
// window or put on the clipboard by a file manager.

#include <filesystem>
#include <vector>

namespace duve {

struct ExternalPaths {
  std::vector<std::filesystem::path> paths;

  bool operator==(const ExternalPaths&) const = default;
};

}  // namespace duve
