#include <gtest/gtest.h>

#include <fstream>

#include "settings/app_settings.h"
#include "settings/runtime_paths.h"
#include "support/temp_home.h"
#include "util/fs.h"

namespace qz_settings {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(RuntimePaths, FollowHomeAtEveryCall) {
  testing::TempHome home;
  EXPECT_EQ(runtime_quorvex_dir(), home.data_dir());
  EXPECT_EQ(knowledge_db_path(), home.data_dir() / "db" / "quorvex.db");
  testing::TempHome other;
  EXPECT_EQ(runtime_quorvex_dir(), other.data_dir());
}

TEST(RuntimePaths, WorktreePathEncoding) {
  EXPECT_EQ(encode_worktree_path("/Users/a/x%y:z"), "%2FUsers%2Fa%2Fx%25y%3Az");
  EXPECT_NE(encode_worktree_path("/a%2Fb"), encode_worktree_path("/a/b"));
  testing::TempHome home;
  auto rule = pending_rename_rule_path("/w/x");
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->filename(), "%2Fw%2Fx.rule");
  std::string deep(260, 'd');
  EXPECT_FALSE(pending_rename_branch_path("/" + deep));  // too long for one file name
  EXPECT_FALSE(read_pending_rename_branch("/" + deep));
}

TEST(RuntimePaths, MarkerFiles) {
  testing::TempHome home;
  write_file(*pending_rename_rule_path("/w"), "feat/x\r\n");
  EXPECT_EQ(read_pending_rename_rule("/w"), "feat/x");
  write_file(*pending_rename_rule_path("/w"), "   \n");
  EXPECT_EQ(read_pending_rename_rule("/w"), std::nullopt);
  write_file(*pending_rename_rule_path("/w"), "  lead\n");
  EXPECT_EQ(read_pending_rename_rule("/w"), "  lead");

  write_file(*pending_rename_branch_path("/w"), "QZ-tmp-1\n");
  EXPECT_TRUE(pending_setup_rename_matches_branch("/w", "QZ-tmp-1"));
  EXPECT_FALSE(pending_setup_rename_matches_branch("/w", "qz-tmp-1"));
  EXPECT_FALSE(pending_setup_rename_matches_branch("/w", "feature/x"));
  write_file(*pending_rename_branch_path("/w"), "qz-");
  EXPECT_TRUE(pending_setup_rename_matches_branch("/w", "qz-"));
}

TEST(RuntimePaths, TildeExpansion) {
  testing::TempHome home;
  EXPECT_EQ(expand_user_path("~"), home.path());
  EXPECT_EQ(expand_user_path("~/a//b/./c"), home.path() / "a" / "b" / "c");
  EXPECT_EQ(expand_user_path("~/../x"), home.path() / ".." / "x");
  for (const char* kept : {"~bob/x", "/~/x", "a/~"}) EXPECT_EQ(expand_user_path(kept), fs::path(kept));
}

TEST(RuntimePaths, WorktreeDirsStayUnderTheRoot) {
  testing::TempHome home;
  Project p = Project::create("repo", "/r");
  p.ui_state.display_name = "Other";
  EXPECT_EQ(p.worktrees_dir(), home.data_dir() / "worktrees" / "repo");
  p.settings.worktree_root = "~/wt";
  EXPECT_EQ(p.worktrees_dir(), home.path() / "wt");
  p.settings.worktree_root.reset();
  for (const char* hostile : {"..", "../../etc", "a/b", ".", ""}) {
    p.name = hostile;
    fs::path dir = p.worktrees_dir();
    EXPECT_EQ(dir.parent_path(), home.data_dir() / "worktrees") << hostile;
    EXPECT_NE(dir.filename(), "..");
    EXPECT_NE(dir.filename(), ".");
  }
  Workspace shared = Workspace::create_shared_context("s", {}, AiSetupDepth::Quick);
  EXPECT_EQ(shared.managed_dir(), home.data_dir() / "workspaces" / shared.id);
  EXPECT_EQ(Workspace::create("i").managed_dir(), std::nullopt);
}

}  // namespace
}  // namespace qz_settings
