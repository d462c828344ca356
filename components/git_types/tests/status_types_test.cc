#include "git_types/status.h"

#include <gtest/gtest.h>

namespace qz_git_types {
namespace {

TEST(GitFileStatusFingerprint, IgnoresOrderButSeesEveryField) {
  std::vector<FileStatus> a = {{"src/a.cc", StagedStatus::Modified, WorkingStatus::None},
                               {"b.txt", StagedStatus::None, WorkingStatus::Untracked}};
  std::vector<FileStatus> b = {a[1], a[0]};
  EXPECT_EQ(fingerprint_file_statuses(a), fingerprint_file_statuses(b));

  auto changed = a;
  changed[1].working = WorkingStatus::Modified;
  EXPECT_NE(fingerprint_file_statuses(a), fingerprint_file_statuses(changed));

  auto same_path = a;
  same_path[0].path = "src//./a.cc";
  EXPECT_EQ(fingerprint_file_statuses(a), fingerprint_file_statuses(same_path));

  EXPECT_EQ(fingerprint_file_statuses({}), fingerprint_file_statuses({}));
  EXPECT_NE(fingerprint_file_statuses({}), fingerprint_file_statuses(a));
}

TEST(GitFileStatusJson, RoundTripsAndRejectsBadInput) {
  FileStatus s{"dir/file.txt", StagedStatus::Added, WorkingStatus::Deleted};
  auto j = to_json(s);
  ASSERT_TRUE(j);
  EXPECT_EQ(util::json::to_compact(*j), R"({"path":"dir/file.txt","staged":"Added","working":"Deleted"})");
  auto back = file_status_from_json(*j);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);

  EXPECT_FALSE(to_json(FileStatus{"bad\xff", StagedStatus::None, WorkingStatus::None}));
  EXPECT_FALSE(file_status_from_json(util::Json::parse(R"({"path":"a","staged":"Renamed","working":"Added"})")));
  EXPECT_FALSE(file_status_from_json(util::Json::parse(R"({"path":"a","staged":"None"})")));
}

TEST(GitFileStatusOrder, SortsByPathThenStates) {
  FileStatus a{"a", StagedStatus::Added, WorkingStatus::None};
  FileStatus a2{"a", StagedStatus::Added, WorkingStatus::Modified};
  FileStatus b{"a/b", StagedStatus::None, WorkingStatus::None};
  EXPECT_LT(a, a2);
  EXPECT_LT(a2, b);
}

}  // namespace
}  // namespace qz_git_types
