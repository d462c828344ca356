#pragma once
// Points $HOME at a fresh temporary folder for the life of a test.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "util/testing/temp_dir.h"

namespace qz_settings::testing {

class TempHome {
 public:
  TempHome() {
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", dir_.path().c_str(), 1);
  }
  ~TempHome() {
    if (old_) {
      ::setenv("HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path data_dir() const { return dir_.path() / ".quorvex"; }
  std::filesystem::path settings_file() const { return data_dir() / "settings.json"; }

 private:
  util::testing::TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace qz_settings::testing
