#pragma once
// An isolated git environment for one test: a temporary HOME, no system or
// global configuration (for the git program and for libgit2), fixed author
// and committer identity and dates, and helpers to build repositories with
// the git program.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "util/testing/temp_dir.h"

namespace qz_git::testing {

class Sandbox {
 public:
  Sandbox();

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path path(const std::string& name) const { return dir_.path() / name; }

  // Runs git in `cwd`; fails the test when it exits unsuccessfully. Returns
  // standard output with trailing white space trimmed.
  std::string git(const std::filesystem::path& cwd, std::vector<std::string> args) const;
  // Runs git and returns its exit code (no assertion).
  int git_status(const std::filesystem::path& cwd, std::vector<std::string> args) const;

  // A repository on branch main with one commit holding README.md.
  std::filesystem::path make_repo(const std::string& name) const;
  // A bare repository "<name>.git" with main (README.md) and a clone of it
  // named `name` whose origin is the bare one.
  std::filesystem::path make_clone(const std::string& name) const;

  static void write(const std::filesystem::path& file, const std::string& content);
  static std::string read(const std::filesystem::path& file);
  // Writes, adds and commits one file.
  void commit_file(const std::filesystem::path& repo, const std::string& file, const std::string& content,
                   const std::string& message) const;

 private:
  util::testing::TempDir dir_;
};

}  // namespace qz_git::testing
