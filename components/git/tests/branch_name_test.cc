#include "git/branch_name.h"

#include <gtest/gtest.h>

#include <regex>

#include "git/random_names.h"
#include "git2_util.h"
#include "ignore_matcher.h"
#include "random_names_detail.h"
#include "sandbox.h"

namespace qz_git {
namespace {
namespace fs = std::filesystem;

TEST(GitBranchName, CanonicalForms) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"refs/heads/main", "main"},       {"origin/main", "main"},
      {"remotes/origin/main", "main"},   {"refs/remotes/upstream/main", "main"},
      {"refs/remotes/origin/feature/x", "feature/x"},
      {"refs/heads/origin/x", "x"},      {"refs/remotes/origin", "refs/remotes/origin"},
      {"  origin/main  ", "main"},       {"   ", ""},
      {"refs/heads/", ""},               {"origin/", ""},
      {"feature/login", "feature/login"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(canonical_branch_name(in), out) << in;
}

TEST(GitBranchName, MatchesDefaultBranch) {
  EXPECT_TRUE(branch_matches_default_branch("origin/main", std::nullopt));
  EXPECT_TRUE(branch_matches_default_branch("master", std::nullopt));
  EXPECT_FALSE(branch_matches_default_branch("develop", std::nullopt));
  EXPECT_TRUE(branch_matches_default_branch("develop", "refs/heads/develop"));
  EXPECT_FALSE(branch_matches_default_branch("main", "develop"));
}

TEST(GitBranchName, PreviewCharacterFilter) {
  EXPECT_TRUE(is_valid_branch_char_for_preview('a', "feature/"));
  EXPECT_FALSE(is_valid_branch_char_for_preview('/', ""));
  EXPECT_TRUE(is_valid_branch_char_for_preview('/', "a"));
  EXPECT_TRUE(is_valid_branch_char_for_preview('.', "a.b"));
  EXPECT_FALSE(is_valid_branch_char_for_preview('.', "a."));
  for (char32_t c : {U' ', U'~', U'^', U':', U'*', U'?', U'[', U'\\', U'\x7f', U'\n'}) {
    EXPECT_FALSE(is_valid_branch_char_for_preview(c, "x")) << static_cast<uint32_t>(c);
  }
  EXPECT_TRUE(is_valid_branch_char_for_preview(U'é', "x"));
}

TEST(GitBranchName, NormalizeAndValidate) {
  EXPECT_EQ(*normalize_and_validate_branch_name("  feat/Login_2  "), "feat/Login_2");
  EXPECT_EQ(normalize_and_validate_branch_name("  ").error().message(), "Branch name cannot be empty");
  for (const char* bad : {"x.lock", "a..b", "a\x01z", "a b", "x/"}) {
    auto r = normalize_and_validate_branch_name(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message(), fmt::format("invalid branch name '{}'", bad));
  }
}

TEST(GitRandomNames, SlugShape) {
  std::regex shape("[a-z]+-[a-z]+-[0-9a-f]{4}");
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(std::regex_match(generate_temporary_slug(), shape));
}

TEST(GitRandomNames, UniqueAgainstBranchesNamesAndFolders) {
  testing::Sandbox sb;
  fs::path clone = sb.make_clone("c");
  sb.git(clone, {"branch", "qz-s1"});
  sb.git(clone, {"push", "-q", "origin", "main:qz-s2"});
  sb.git(clone, {"fetch", "-q"});
  sb.git(clone, {"branch", "qz-s2-2"});
  fs::create_directories(sb.path("wts/qz-s3"));
  auto repo = open_repo_plain(clone);
  ASSERT_TRUE(repo);
  std::optional<fs::path> dir = sb.path("wts");
  EXPECT_EQ(unique_temp_name_for_slug(repo->get(), {}, dir, "s1"), "qz-s1-2");
  EXPECT_EQ(unique_temp_name_for_slug(repo->get(), {}, dir, "s2"), "qz-s2-3");
  EXPECT_EQ(unique_temp_name_for_slug(repo->get(), {}, dir, "s3"), "qz-s3-2");
  EXPECT_EQ(unique_temp_name_for_slug(repo->get(), {"qz-s4"}, dir, "s4"), "qz-s4-2");
  EXPECT_EQ(unique_temp_name_for_slug(repo->get(), {}, dir, "s5"), "qz-s5");
  auto [wt, branch] = generate_unique_temp_worktree_and_branch_names(repo->get(), {}, dir);
  EXPECT_EQ(wt, branch);
  EXPECT_TRUE(wt.starts_with("qz-"));
}

TEST(GitIgnoreMatcher, GitignoreSemantics) {
  auto m = IgnoreMatcher::parse("\xEF\xBB\xBF# comment\n.env\r\nconfig/local.json\n*.local\n!secrets.local\nnode_modules/\n"
                                "/top.txt\ndocs/**/draft.md\nlogs/**\nescaped\\ \n");
  ASSERT_TRUE(m) << m.error().to_string();
  struct Case {
    const char* path;
    bool dir;
    bool expected;
  };
  std::vector<Case> cases = {
      {".env", false, true},           {"app/.env", false, true},        {".env.example", false, false},
      {"config/local.json", false, true}, {"x/config/local.json", false, false},
      {"a/b.local", false, true},      {"secrets.local", false, false},  {"x/secrets.local", false, false},
      {"node_modules", true, true},    {"node_modules", false, false},   {"node_modules/x.js", false, false},
      {"top.txt", false, true},        {"sub/top.txt", false, false},    {"docs/draft.md", false, true},
      {"docs/a/b/draft.md", false, true}, {"logs/x/y", false, true},     {"logs", true, false},
      {"escaped ", false, true},
  };
  for (const auto& c : cases) EXPECT_EQ(m->matched(c.path, c.dir), c.expected) << c.path;
  EXPECT_FALSE(IgnoreMatcher::parse("ok\n[abc\n"));
  EXPECT_FALSE(IgnoreMatcher::parse("trailing\\"));
  EXPECT_TRUE(IgnoreMatcher::parse("# only comments\n\n")->empty());
}

TEST(GitIgnoreMatcher, GlobClassesAndStars) {
  EXPECT_TRUE(glob_match("a[bc]d", "abd"));
  EXPECT_FALSE(glob_match("a[!bc]d", "abd"));
  EXPECT_TRUE(glob_match("a[a-z]?", "amx"));
  EXPECT_FALSE(glob_match("a*", "a/b"));
  EXPECT_TRUE(glob_match("**/x", "x"));
  EXPECT_TRUE(glob_match("**/x", "a/b/x"));
  EXPECT_TRUE(glob_match("a/**/b", "a/b"));
  EXPECT_FALSE(glob_match("a/**/b", "a/xb"));
}

}  // namespace
}  // namespace qz_git
