#include "git_types/diff.h"

#include <gtest/gtest.h>

namespace qz_git_types {
namespace {

DiffHunk sample_hunk() {
  DiffHunk h;
  h.header = "@@ -1,2 +1,3 @@\n";
  h.old_start = 1;
  h.old_lines = 2;
  h.new_start = 1;
  h.new_lines = 3;
  h.lines = {{"a\n", DiffLineOrigin::Context}, {"b\n", DiffLineOrigin::Addition}, {"c\n", DiffLineOrigin::Deletion}};
  return h;
}

TEST(GitDiffTypesJson, EntriesUseTheFixedKeysAndOrder) {
  std::vector<DiffEntry> entries = {{{"src/x.rs", DiffFileStatus::Renamed}, {sample_hunk()}}};
  auto j = entries_to_json(entries);
  ASSERT_TRUE(j);
  EXPECT_EQ(util::json::to_compact(*j),
            R"([[{"path":"src/x.rs","status":"Renamed"},[{"header":"@@ -1,2 +1,3 @@\n","old_start":1,"old_lines":2,)"
            R"("new_start":1,"new_lines":3,"lines":[{"origin":"Context","content":"a\n"},)"
            R"({"origin":"Addition","content":"b\n"},{"origin":"Deletion","content":"c\n"}]}]]])");
  auto back = entries_from_json(*j);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, entries);
}

TEST(GitDiffTypesJson, CommitFileBranchAndMode) {
  EXPECT_EQ(util::json::to_compact(to_json(CommitFile{"a", DiffFileStatus::Added, 3, 1})),
            R"({"file":"a","additions":3,"deletions":1})");
  auto file = commit_file_from_json(to_json(CommitFile{"a", DiffFileStatus::Added, 3, 1}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, DiffFileStatus::Modified);

  EXPECT_EQ(util::json::to_compact(to_json(BranchInfo{"main", true, false})),
            R"({"name":"main","is_current":true,"is_remote":false})");

  EXPECT_EQ(util::json::to_compact(to_json(DiffMode::working_directory())), R"("WorkingDirectory")");
  auto mode = DiffMode::branch_comparison("feat/x");
  EXPECT_EQ(util::json::to_compact(to_json(mode)), R"({"BranchComparison":{"base_branch":"feat/x"}})");
  EXPECT_EQ(*diff_mode_from_json(to_json(mode)), mode);
  EXPECT_FALSE(diff_mode_from_json(util::Json("Other")));
}

TEST(GitDiffMode, DebugFormEscapesQuotes) {
  EXPECT_EQ(to_debug_string(DiffMode::working_directory()), "WorkingDirectory");
  EXPECT_EQ(to_debug_string(DiffMode::branch_comparison(R"(a"b\c)")), R"(BranchComparison { base_branch: "a\"b\\c" })");
}

TEST(GitDiffEntriesFingerprint, ChangesWithContentOnly) {
  std::vector<DiffEntry> a = {{{"f", DiffFileStatus::Modified}, {sample_hunk()}}};
  auto b = a;
  EXPECT_EQ(fingerprint_diff_entries(a), fingerprint_diff_entries(b));
  b[0].second[0].new_start = 9;  // line numbers are not hashed
  EXPECT_EQ(fingerprint_diff_entries(a), fingerprint_diff_entries(b));
  b[0].second[0].lines[1].content = "B\n";
  EXPECT_NE(fingerprint_diff_entries(a), fingerprint_diff_entries(b));
}

}  // namespace
}  // namespace qz_git_types
