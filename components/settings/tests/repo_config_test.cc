#include <gtest/gtest.h>

#include <fstream>

#include "settings/repo_config.h"
#include "util/fs.h"
#include "util/testing/temp_dir.h"

namespace qz_settings {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

ProjectSettings settings_with_scripts() {
  ProjectSettings s;
  s.setup_scripts = Lines{"setup"};
  s.run_scripts = Lines{"run"};
  s.pre_cleanup_scripts = Lines{"pre"};
  s.teardown_scripts = Lines{"down"};
  s.post_cleanup_scripts = Lines{"post"};
  return s;
}

TEST(RepoConfig, FileListsWinEvenWhenEmpty) {
  ProjectConfig config{.setup = Lines{}, .run = std::nullopt, .pre_cleanup = Lines{"file-pre"}};
  auto scripts = ResolvedScripts::from_config_with_fallback(config, settings_with_scripts());
  EXPECT_EQ(scripts.setup, Lines{});
  EXPECT_EQ(scripts.run, Lines{"run"});
  EXPECT_EQ(scripts.teardown, Lines{"down"});
  EXPECT_EQ(scripts.pre_cleanup, Lines{"pre"});  // always from the settings
  EXPECT_EQ(scripts.post_cleanup, Lines{"post"});
}

TEST(RepoConfig, WorktreeThenMainCheckoutThenSettings) {
  util::testing::TempDir dir;
  fs::path main = dir / "main", worktree = dir / "wt";
  fs::create_directories(main);
  fs::create_directories(worktree);

  auto [none, meta] = ResolvedScripts::load_with_meta(worktree, main, settings_with_scripts());
  EXPECT_EQ(none.setup, Lines{"setup"});
  EXPECT_FALSE(meta.config_error);

  write_file(worktree / ".quorvex" / "config.json", R"({"setup": ["a"], "setup": ["b"]})");
  write_file(main / ".quorvex" / "config.json", R"({"run": ["main-run"], "other": 1, "teardown": null})");
  ::testing::internal::CaptureStderr();
  auto [from_main, meta2] = ResolvedScripts::load_with_meta(worktree, main, settings_with_scripts());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(from_main.run, Lines{"main-run"});
  EXPECT_EQ(from_main.teardown, Lines{"down"});
  EXPECT_TRUE(meta2.config_error);
  EXPECT_NE(err.find("Failed to parse"), std::string::npos);
  EXPECT_NE(err.find("duplicate field `setup`"), std::string::npos);

  auto [status_config, status] = ProjectConfig::load_with_status(dir / "nowhere");
  EXPECT_EQ(status, ProjectConfigLoadStatus::Missing);
}

TEST(GitExcludes, AppendsOnlyMissingEntries) {
  util::testing::TempDir dir;
  fs::path worktree = dir / "wt";
  fs::create_directories(worktree / ".git" / "info");
  write_file(worktree / ".git" / "info" / "exclude", "# git\n  .qz/  \nfoo");
  git_excludes::ensure_worktree_git_excludes(worktree, {".qz/", " new ", "  "});
  git_excludes::ensure_worktree_git_excludes(worktree, {"new"});
  EXPECT_EQ(*util::fs::read_to_string(worktree / ".git" / "info" / "exclude"), "# git\n  .qz/  \nfoo\nnew\n");
}

TEST(GitExcludes, LinkedWorktreesShareTheMainExcludeFile) {
  util::testing::TempDir dir;
  fs::path repo = dir / "repo", worktree = dir / "feature";
  fs::create_directories(repo / ".git" / "worktrees" / "feature");
  fs::create_directories(worktree);
  write_file(worktree / ".git", "gitdir: " + (repo / ".git" / "worktrees" / "feature").string() + "/\n");
  git_excludes::ensure_worktree_git_excludes(worktree, {".qz/"});
  EXPECT_EQ(*util::fs::read_to_string(repo / ".git" / "info" / "exclude"), ".qz/\n");

  fs::path plain = dir / "plain";
  fs::create_directories(plain);
  git_excludes::ensure_worktree_git_excludes(plain, {".qz/"});  // no .git: nothing happens
  EXPECT_FALSE(fs::exists(plain / ".git"));
}

}  // namespace
}  // namespace qz_settings
