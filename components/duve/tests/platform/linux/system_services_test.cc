#include "platform/linux/system_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "util/fs.h"
#include "util/testing/temp_dir.h"

namespace duve::linux_platform {
namespace {

TEST(SystemServicesTest, FileUrlsRoundTrip) {
  struct Case {
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"/home/ann/notes.md", "file:///home/ann/notes.md"},
      {"/tmp/with space/#1?.txt", "file:///tmp/with%20space/%231%3F.txt"},
      {"/srv/Grüße", "file:///srv/Gr%C3%BC%C3%9Fe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_url(c.path), c.url);
    EXPECT_EQ(path_from_file_url(c.url), std::filesystem::path(c.path));
  }
}

TEST(SystemServicesTest, OnlyLocalFileUrlsArePaths) {
  EXPECT_EQ(path_from_file_url("file://localhost/etc/hosts"), std::filesystem::path("/etc/hosts"));
  EXPECT_EQ(path_from_file_url("file://other-host/etc/hosts"), std::nullopt);
  EXPECT_EQ(path_from_file_url("https://example.com/a"), std::nullopt);
  EXPECT_EQ(path_from_file_url("file://"), std::nullopt);
  // A stray percent sign is kept as it is.
  EXPECT_EQ(path_from_file_url("file:///a%2"), std::filesystem::path("/a%2"));
}

TEST(SystemServicesTest, LaunchDetachedRunsTheProgramOutsideOurProcessGroup) {
  util::testing::TempDir dir;
  std::filesystem::path marker = dir.path() / "ran";
  ASSERT_TRUE(launch_detached({"/bin/sh", "-c", "ps -o pgid= -p $$ > \"$0\"", marker.string()}));
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) ::usleep(10'000);
  ASSERT_TRUE(std::filesystem::exists(marker));
  for (int i = 0; i < 200 && std::filesystem::file_size(marker) == 0; ++i) ::usleep(10'000);
  std::string pgid = util::fs::read_to_string(marker).value_or("");
  EXPECT_NE(std::stol(pgid), static_cast<long>(::getpgrp()));
}

TEST(SystemServicesTest, CurrentExecutableIsThisTestBinary) {
  auto path = current_executable();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "duve_platform_linux_tests");
}

}  // namespace
}  // namespace duve::linux_platform
