#include "util/fs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "util/testing/temp_dir.h"

namespace util::fs {
namespace {

using util::testing::TempDir;

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

size_t entries_in(const std::filesystem::path& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(WriteAtomic, WritesAndReplaces) {
  TempDir dir;
  auto file = dir / "settings.json";
  ASSERT_TRUE(write_atomic(file, "one"));
  EXPECT_EQ(read_to_string(file).value(), "one");
  EXPECT_EQ(mode_of(file), 0644u);
  ASSERT_TRUE(write_atomic(file, "two"));
  EXPECT_EQ(read_to_string(file).value(), "two");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WriteAtomic, ModesForSecretsAndKeptModes) {
  TempDir dir;
  auto secret = dir / "token";
  ASSERT_TRUE(write_atomic(secret, "s3cret", {.mode = kPrivateMode}));
  EXPECT_EQ(mode_of(secret), 0600u);
  auto script = dir / "notify.sh";
  ASSERT_TRUE(write_atomic(script, "#!/bin/sh\n", {.mode = 0755}));
  ASSERT_TRUE(write_atomic(script, "#!/bin/sh\necho\n"));
  EXPECT_EQ(mode_of(script), 0755u);
}

TEST(WriteAtomic, FailedWriteLeavesTheOldFileIntact) {
  TempDir dir;
  auto file = dir / "session.json";
  ASSERT_TRUE(write_atomic(file, "old contents"));
  // A file-size limit makes the write itself fail half way.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = write_atomic(file, std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("failed to write ")) << r.error().to_string();
  EXPECT_EQ(read_to_string(file).value(), "old contents");
  EXPECT_EQ(entries_in(dir.path()), 1u) << "the temporary file must be removed";
}

TEST(WriteAtomic, MissingFolderIsAnError) {
  TempDir dir;
  auto r = write_atomic(dir / "no/such/folder/file", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().os_error(), ENOENT);
}

TEST(CreateDirs, CreatesParentsWithMode) {
  TempDir dir;
  auto deep = dir / "a/b/c";
  ASSERT_TRUE(create_dirs(deep, kPrivateDirMode));
  EXPECT_EQ(mode_of(deep), 0700u);
  EXPECT_TRUE(create_dirs(deep));
  ASSERT_TRUE(write_atomic(dir / "file", "x"));
  EXPECT_FALSE(create_dirs(dir / "file"));
}

TEST(ReadToString, MissingFile) {
  TempDir dir;
  auto r = read_to_string(dir / "missing");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().os_error(), ENOENT);
}

}  // namespace
}  // namespace util::fs
