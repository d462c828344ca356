#pragma once
// Reading the test fixtures under tests/fixtures.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "util/fs.h"

namespace qz_settings::testing {

inline std::filesystem::path fixture_path(const std::string& name) {
  const char* dir = std::getenv("QZ_TEST_SOURCE_DIR");
  return std::filesystem::path(dir ? dir : "components/settings") / "tests" / "fixtures" / name;
}

inline std::string fixture(const std::string& name) {
  auto text = util::fs::read_to_string(fixture_path(name));
  return text ? *text : std::string("<missing fixture ") + name + ">";
}

}  // namespace qz_settings::testing
