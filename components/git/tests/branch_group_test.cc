#include "git/branch_group.h"

#include <gtest/gtest.h>

#include "git/agent_files.h"
#include "git/symlinks.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

class GitBranchGroupTest : public ::testing::Test {
 protected:
  GitBranchGroupTest() {
    for (const char* name : {"api", "web", "worker"}) {
      fs::path path = sb.make_clone(std::string("repos/") + name);
      children.push_back({name, path});
    }
    fs::create_directories(parent / "main");
  }
  bool has_branch(const ChildRepo& c, const std::string& b) {
    return sb.git_status(c.path, {"rev-parse", "-q", "--verify", "refs/heads/" + b}) == 0;
  }
  testing::Sandbox sb;
  std::vector<ChildRepo> children;
  fs::path parent = sb.path("corvale");
};

TEST_F(GitBranchGroupTest, SanitizesNames) {
  EXPECT_EQ(sanitize_branch_name("feat/login"), "feat-login");
  EXPECT_EQ(sanitize_branch_name("/x/"), "x");
  EXPECT_EQ(sanitize_branch_name("///"), "");
}

TEST_F(GitBranchGroupTest, CreatesOneWorktreePerChildWithLinks) {
  sb.write(parent / "main/AGENTS.md", "a");
  ASSERT_TRUE(create_main_symlinks(parent / "main", children));
  sb.git(children[0].path, {"branch", "feature/a/b"});  // reused as it is
  auto made = create_worktree_group(children, parent, "feature/a/b", {}, parent / "main");
  ASSERT_TRUE(made) << made.error().to_string();
  for (const auto& c : children) {
    fs::path wt = parent / "feature-a-b" / c.name;
    EXPECT_EQ(sb.git(wt, {"symbolic-ref", "--short", "HEAD"}), "feature/a/b");
    EXPECT_TRUE(fs::exists(c.path / ".git/worktrees/feature-a-b"));
  }
  EXPECT_TRUE(fs::is_symlink(parent / "feature-a-b/AGENTS.md"));
  EXPECT_FALSE(fs::exists(parent / "feature-a-b/api/AGENTS.md"));
  EXPECT_EQ(create_worktree_group(children, parent, "feature/a/b", {}, std::nullopt).error().message(),
            "branch group directory already exists: " + (parent / "feature-a-b").string());
}

TEST_F(GitBranchGroupTest, ThirdChildFailingRollsBackTheOthers) {
  sb.git(children[0].path, {"branch", "shared"});  // existed before: kept
  auto made = create_worktree_group(children, parent, "shared", {{"worker", "no-such-base"}}, std::nullopt);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "failed to create worktree in child 'worker', rolled back");
  EXPECT_EQ(made.error().chain()[1], "failed to find base branch 'no-such-base'");
  EXPECT_FALSE(fs::exists(parent / "shared"));
  EXPECT_TRUE(has_branch(children[0], "shared"));
  EXPECT_FALSE(has_branch(children[1], "shared"));
  EXPECT_FALSE(has_branch(children[2], "shared"));
  for (const auto& c : children) EXPECT_FALSE(fs::exists(c.path / ".git/worktrees/shared")) << c.name;
}

TEST_F(GitBranchGroupTest, ChildWorktreeOverAnExistingFolderKeepsIt) {
  sb.write(parent / "g/api/mine.txt", "mine");
  auto made = create_child_worktree(children[0].path, parent / "g/api", "g", "g-branch", std::nullopt);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "failed to create worktree at " + (parent / "g/api").string());
  EXPECT_EQ(sb.read(parent / "g/api/mine.txt"), "mine");
  EXPECT_FALSE(has_branch(children[0], "g-branch"));
}

TEST_F(GitBranchGroupTest, NamesAreResolvedAgainstEveryChild) {
  sb.git(children[1].path, {"push", "-q", "origin", "main:x"});
  sb.git(children[1].path, {"fetch", "-q"});
  EXPECT_EQ(*resolve_available_worktree_group_name(children, "  x  ", 10), "x-2");
  EXPECT_EQ(*resolve_available_worktree_group_name(children, "y", 1), "y");
  sb.git(children[2].path, {"branch", "x-2"});
  auto exhausted = resolve_available_worktree_group_name(children, "x", 2);
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error().message(),
            "failed to find an available branch name after 2 attempts from 'x'; conflicting repos: web, worker");
  EXPECT_EQ(resolve_available_worktree_group_name({}, "x", 1).error().message(), "no child repositories to validate");
  EXPECT_EQ(resolve_available_worktree_group_name(children, "a..b", 1).error().message(), "invalid branch name 'a..b'");
  auto generated = generate_unique_worktree_group_name(children);
  ASSERT_TRUE(generated);
  EXPECT_TRUE(generated->starts_with("qz-"));
}

TEST_F(GitBranchGroupTest, BuildsGroupsFromListings) {
  using std::chrono::seconds;
  std::map<std::string, std::vector<WorktreeInfo>> listings;
  listings["web"] = {{"main", "/w", "main", true, false, WallTime(seconds(50))},
                     {"feat-x", "/w/x", "feat/x", false, false, WallTime(seconds(10))},
                     {"old", "/w/o", "old", false, false, std::nullopt}};
  listings["api"] = {{"main", "/a", "develop", true, false, std::nullopt},
                     {"feat-x", "/a/x", "feat/x", false, false, WallTime(seconds(20))}};
  auto groups = build_branch_groups(children, listings);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].name, "feat-x");
  ASSERT_EQ(groups[0].children.size(), 2u);
  EXPECT_EQ(groups[0].children[0].repo_name, "api");
  EXPECT_EQ(groups[0].last_modified, WallTime(seconds(20)));
  EXPECT_EQ(groups[1].name, "old");
  EXPECT_TRUE(groups[2].is_main);
  EXPECT_EQ(groups[2].branch, "main");
  EXPECT_EQ(groups[2].children[0].branch, "develop");
  EXPECT_EQ(groups[2].children[0].default_base_branch, "main");
}

TEST_F(GitBranchGroupTest, RenameMovesEveryChildOrNone) {
  ASSERT_TRUE(create_worktree_group(children, parent, "feat", {}, std::nullopt));
  sb.git(children[2].path, {"push", "-q", "origin", "main:renamed"});
  sb.git(children[2].path, {"fetch", "-q"});
  auto r = rename_worktree_group_branch(children, parent, "feat", "feat", " renamed ");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, (GroupBranchRenameResult{"feat", "renamed-2", "feat", "feat"}));
  for (const auto& c : children) {
    EXPECT_EQ(sb.git(parent / "feat" / c.name, {"symbolic-ref", "--short", "HEAD"}), "renamed-2");
  }
  EXPECT_EQ(*rename_worktree_group_branch(children, parent, "feat", "renamed-2", " renamed-2 "),
            (GroupBranchRenameResult{"renamed-2", "renamed-2", "feat", "feat"}));

  sb.git(parent / "feat/web", {"checkout", "-q", "-b", "elsewhere"});
  auto mismatch = rename_worktree_group_branch(children, parent, "feat", "renamed-2", "final");
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message(),
            "cannot rename shared branch group: child 'web' is on 'elsewhere' (expected 'renamed-2')");
  EXPECT_EQ(sb.git(parent / "feat/api", {"symbolic-ref", "--short", "HEAD"}), "renamed-2");
}

TEST_F(GitBranchGroupTest, RenameFailingHalfWayIsUndone) {
  ASSERT_TRUE(create_worktree_group(children, parent, "feat", {}, std::nullopt));
  // The last child can never leave its branch: its ref is locked.
  sb.write(children[2].path / ".git/refs/heads/feat.lock", "");
  auto r = rename_worktree_group_branch(children, parent, "feat", "feat", "final");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().find("failed to find an available branch name after 10 attempts from 'final'") !=
              std::string::npos)
      << r.error().to_string();
  for (const auto& c : children) {
    EXPECT_EQ(sb.git(parent / "feat" / c.name, {"symbolic-ref", "--short", "HEAD"}), "feat") << c.name;
  }
}

TEST_F(GitBranchGroupTest, DeleteGroupCollectsProblemsAndKeepsFailedChildren) {
  ASSERT_TRUE(create_worktree_group(children, parent, "feat", {}, std::nullopt));
  sb.write(parent / "feat/FEATURE.md", "f");
  sb.write(parent / "feat/web/work.txt", "uncommitted work");
  sb.git(children[1].path, {"worktree", "lock", (parent / "feat/web").string()});
  fs::remove_all(parent / "feat/worker");  // deleted by hand
  auto r = delete_worktree_group(children, parent, "feat", true, false, "feat");
  ASSERT_FALSE(r);
  std::string text(r.error().message());
  EXPECT_TRUE(text.starts_with("Errors deleting worktree group:\nFailed to remove worktree 'feat' from web: ")) << text;
  EXPECT_NE(text.find("\nKept group directory"), std::string::npos);
  EXPECT_EQ(sb.read(parent / "feat/web/work.txt"), "uncommitted work");
  EXPECT_FALSE(fs::exists(parent / "feat/api"));
  EXPECT_FALSE(has_branch(children[0], "feat"));
  EXPECT_TRUE(fs::exists(children[2].path / ".git/worktrees/feat"));  // not pruned in a group delete

  sb.git(children[1].path, {"worktree", "unlock", (parent / "feat/web").string()});
  ASSERT_TRUE(delete_worktree_group(children, parent, "feat", false, false, "feat"));
  EXPECT_FALSE(fs::exists(parent / "feat"));
}

TEST_F(GitBranchGroupTest, OrphanedChildAndSingleChildDeletion) {
  ASSERT_TRUE(create_worktree_group(children, parent, "feat", {}, std::nullopt));
  fs::remove_all(children[0].path / ".git/worktrees/feat");  // registration gone, folder stays
  EXPECT_TRUE(is_orphaned_linked_worktree(parent / "feat/api"));
  EXPECT_FALSE(is_orphaned_linked_worktree(parent / "feat/web"));
  EXPECT_EQ(linked_worktree_gitdir(parent / "feat/web"), children[1].path / ".git/worktrees/feat");
  ASSERT_TRUE(delete_single_child_from_group(children[0], parent, "feat", true, false, "feat"));
  EXPECT_FALSE(fs::exists(parent / "feat/api"));
  ASSERT_TRUE(delete_single_child_from_group(children[1], parent, "feat", true, true, "feat"));
  ASSERT_TRUE(delete_single_child_from_group(children[2], parent, "feat", false, false, "feat"));
  EXPECT_TRUE(fs::exists(parent / "feat"));  // the group folder stays
  EXPECT_TRUE(has_branch(children[2], "feat"));
}

TEST_F(GitBranchGroupTest, GroupNamesThatReachOutsideAreRefused) {
  for (const char* bad : {"", ".", "..", "main", "a/b"}) {
    EXPECT_FALSE(delete_worktree_group(children, parent, bad, true, true, "x")) << bad;
    EXPECT_FALSE(delete_single_child_from_group(children[0], parent, bad, true, true, "x")) << bad;
    EXPECT_FALSE(add_child_to_existing_group(children[0], parent, bad, "x", std::nullopt)) << bad;
  }
  EXPECT_TRUE(fs::exists(parent / "main"));
  EXPECT_FALSE(create_worktree_group(children, parent, "..", {}, std::nullopt));
  EXPECT_FALSE(create_worktree_group(children, parent, "main", {}, std::nullopt));
}

TEST_F(GitBranchGroupTest, AddChildToExistingGroup) {
  std::vector<ChildRepo> two(children.begin(), children.begin() + 2);
  ASSERT_TRUE(create_worktree_group(two, parent, "feat", {}, std::nullopt));
  ASSERT_TRUE(add_child_to_existing_group(children[2], parent, "feat", "feat", std::nullopt));
  EXPECT_EQ(add_child_to_existing_group(children[2], parent, "feat", "feat", std::nullopt).error().message(),
            "child worktree already exists: " + (parent / "feat/worker").string());
  EXPECT_EQ(add_child_to_existing_group(children[2], parent, "none", "feat", std::nullopt).error().message(),
            "branch group directory does not exist: " + (parent / "none").string());
}

class GitSymlinksTest : public ::testing::Test {
 protected:
  testing::Sandbox sb;
};

TEST_F(GitSymlinksTest, DiscoversChildRepositories) {
  fs::path folder = sb.path("folder");
  sb.make_repo("folder/alpha");
  fs::create_directories(folder / "beta");
  fs::path gamma_src = sb.make_repo("gamma-src");
  sb.git(gamma_src, {"worktree", "add", "-q", "-b", "g", (folder / "gamma").string()});
  sb.write(folder / "notes.txt", "n");
  fs::path linked = sb.make_repo("elsewhere");
  fs::create_directory_symlink(linked, folder / "delta-link");
  auto found = discover_child_repos(folder);
  ASSERT_TRUE(found);
  std::vector<std::string> names;
  for (const auto& c : *found) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "delta-link", "gamma"}));
  EXPECT_FALSE(discover_child_repos(sb.path("missing")));
}

TEST_F(GitSymlinksTest, LinksAreKeptInStepAndFilesNeverDeleted) {
  fs::path main = sb.path("p/main");
  std::vector<ChildRepo> kids = {{"a", sb.path("old-a")}};
  ASSERT_TRUE(create_main_symlinks(main, kids));
  kids[0].path = sb.path("new-a");
  ASSERT_TRUE(create_main_symlinks(main, kids));
  ASSERT_TRUE(create_main_symlinks(main, kids));
  EXPECT_EQ(fs::read_symlink(main / "a"), sb.path("new-a"));
  EXPECT_TRUE(ensure_symlink_points_to(main / "a", sb.path("new-a").string() + "/"));

  fs::path group = sb.path("p/g");
  sb.write(main / "AGENTS.md", "x");
  sb.write(main / "gone.md", "y");
  sb.write(group / "FEATURE.md", "mine");
  ASSERT_TRUE(sync_parent_symlinks(main, group, {"a"}));
  EXPECT_TRUE(fs::is_symlink(group / "gone.md"));
  EXPECT_FALSE(fs::exists(group / "a"));
  fs::remove(main / "gone.md");
  ASSERT_TRUE(sync_parent_symlinks(main, group, {"a"}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(group / "gone.md")));
  EXPECT_EQ(sb.read(group / "FEATURE.md"), "mine");

  // A real file where a link should go is reported, never deleted.
  fs::remove(group / "AGENTS.md");
  sb.write(group / "AGENTS.md", "edited in place");
  EXPECT_FALSE(sync_parent_symlinks(main, group, {"a"}));
  EXPECT_EQ(sb.read(group / "AGENTS.md"), "edited in place");
}

TEST(GitAgentFiles, GeneratedTexts) {
  std::vector<ChildRepo> kids = {{"web", "/r/web"}, {"api", "/r/api"}};
  std::string agents = generate_agents_md("shop", "main", kids);
  EXPECT_TRUE(agents.starts_with("# shop\n\n"));
  EXPECT_LT(agents.find("- `./api/`"), agents.find("- `./web/`"));
  EXPECT_NE(agents.find("- This branch: main\n"), std::string::npos);
  EXPECT_EQ(generate_feature_md("  \n"),
            "# Feature Context\n\nThis file is scoped to this branch-group feature in Corvale.\nIt augments the "
            "workspace-level AGENTS.md and CLAUDE.md context.\n\n## Objective\nTODO: Describe the feature objective, "
            "scope, and constraints.\n");

  std::string quick = generate_setup_prompt("shop", kids, AnalysisDepth::Quick, std::nullopt);
  EXPECT_EQ(quick.find("Keep the output focused"), std::string::npos);
  std::string thorough = generate_setup_prompt("shop", kids, AnalysisDepth::Thorough, "old");
  EXPECT_NE(thorough.find("generate:\n\nKeep the output focused on practical working guidance.\nDo not spend tokens"),
            std::string::npos);
  EXPECT_NE(thorough.find("Current AGENTS.md content:\n````\nold\n````\nPreserve any custom"), std::string::npos);
  EXPECT_NE(thorough.find("- `./api/` -> /r/api\n- `./web/` -> /r/web\n"), std::string::npos);

  std::string update = generate_update_prompt("shop", kids, {}, {}, AnalysisDepth::Quick, std::nullopt, "\n@AGENTS.md\n\n");
  EXPECT_NE(update.find("membership has changed.\n\nCurrent repository map (after changes):\n"), std::string::npos);
  EXPECT_EQ(update.find("Current CLAUDE.md content"), std::string::npos);
  std::string with_notes = generate_update_prompt("shop", kids, {kids[0]}, {kids[1]}, AnalysisDepth::Quick,
                                                  std::nullopt, " notes ");
  EXPECT_NE(with_notes.find("Current CLAUDE.md content:\n````\n notes \n````\n"), std::string::npos);
  EXPECT_NE(with_notes.find("Removed repositories:\n- `./api/` (removed)\n\n"), std::string::npos);
}

TEST(GitAgentFiles, RegenerationNeverOverwritesUserText) {
  testing::Sandbox sb;
  fs::path p = sb.path("p");
  std::vector<ChildRepo> kids = {{"api", "/r/api"}};
  EXPECT_TRUE(regenerate_all_agent_files(p, "shop", kids));  // no parent: nothing
  EXPECT_FALSE(fs::exists(p));

  fs::create_directories(p / "grp");
  fs::create_directories(p / "api");
  ASSERT_TRUE(regenerate_all_agent_files(p, "shop", kids));
  EXPECT_EQ(sb.read(p / "main/CLAUDE.md"), "@AGENTS.md\n");
  EXPECT_TRUE(fs::exists(p / "grp/FEATURE.md"));
  EXPECT_TRUE(fs::exists(p / "grp/context/FEATURE.md"));
  EXPECT_FALSE(fs::exists(p / "api/FEATURE.md"));

  kids.push_back({"web", "/r/web"});
  ASSERT_TRUE(regenerate_all_agent_files(p, "shop", kids));  // generated text follows the membership
  EXPECT_NE(sb.read(p / "main/AGENTS.md").find("./web/"), std::string::npos);

  sb.write(p / "main/AGENTS.md", "# shop\n\nHand-written guidance.\n");
  sb.write(p / "main/CLAUDE.md", "@AGENTS.md\nClaude notes\n");
  sb.write(p / "grp/FEATURE.md", "my feature");
  ASSERT_TRUE(regenerate_all_agent_files(p, "shop", kids));
  EXPECT_EQ(sb.read(p / "main/AGENTS.md"), "# shop\n\nHand-written guidance.\n");
  EXPECT_EQ(sb.read(p / "main/CLAUDE.md"), "@AGENTS.md\nClaude notes\n");
  EXPECT_EQ(sb.read(p / "grp/FEATURE.md"), "my feature");
}

}  // namespace
}  // namespace qz_git
