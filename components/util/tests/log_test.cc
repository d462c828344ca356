#include "util/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "util/result_ext.h"

namespace util::log {
namespace {

TEST(LogTarget, DerivedFromTheSourcePath) {
  struct Case {
    std::string_view file;
    std::string_view target;
    std::optional<std::string_view> module_path;
  };
  const Case cases[] = {
      {"components/http_client/src/http_client.cc", "http_client", "components/http_client/src/http_client.cc"},
      {"components/duve/src/elements/div.cc", "duve::elements::div", "components/duve/src/elements/div.cc"},
      {"/home/x/repo/components/git/src/github.cc", "git::github", "components/git/src/github.cc"},
      {"components/git/src/git/worktree.cc", "git::worktree", "components/git/src/git/worktree.cc"},
      {"components/git/src/git.cc", "git", "components/git/src/git.cc"},
      {"components/util/src/a.cc.cc", "util::a", "components/util/src/a.cc.cc"},
      {"components/util/include/util/log.h", "", "components/util/include/util/log.h"},
      {"/usr/include/foo.h", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto t = target_for_file(c.file);
    EXPECT_EQ(t.target, c.target);
    EXPECT_EQ(t.module_path, c.module_path);
  }
}

TEST(LogFormat, OneLineWithLocalTimeLevelAndTarget) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  Record r;
  r.level = Level::Info;
  r.target = "git::worktree";
  r.message = "created worktree";
  // 2026-01-02 03:04:05 UTC is 04:04:05 in Berlin (winter time).
  EXPECT_EQ(format_line(r, 1767323045), "2026-01-02T04:04:05+01:00 INFO  [git::worktree] created worktree");
  r.level = Level::Error;
  EXPECT_EQ(format_line(r, 1767323045), "2026-01-02T04:04:05+01:00 ERROR [git::worktree] created worktree");
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  EXPECT_EQ(format_line(r, 1767323045).substr(0, 25), "2026-01-01T23:34:05-03:30");
}

TEST(LogLevel, ParsesNamesInAnyCase) {
  EXPECT_EQ(parse_level("WARN"), Level::Warn);
  EXPECT_EQ(parse_level("trace"), Level::Trace);
  EXPECT_EQ(parse_level("verbose"), std::nullopt);
}

struct CaptureSink : LineSink {
  explicit CaptureSink(std::vector<std::string>* lines) : lines(lines) {}
  void write_line(std::string_view line) override { lines->emplace_back(line); }
  std::vector<std::string>* lines;
};

class LogCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    QzLogger::instance().set_sink(std::make_unique<CaptureSink>(&lines));
    QzLogger::instance().set_max_level(Level::Info);
  }
  void TearDown() override { QzLogger::instance().set_sink(nullptr); }
  std::vector<std::string> lines;
};

TEST_F(LogCapture, FiltersByLevelAndSkipsFormatting) {
  int formatted = 0;
  auto count = [&] { return ++formatted; };
  QZ_DEBUG("hidden {}", count());
  QZ_WARN("shown {}", count());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(formatted, 1);
  EXPECT_TRUE(lines[0].ends_with(" WARN  [] shown 1\n")) << lines[0];
}

TEST_F(LogCapture, ExplicitTarget) {
  QZ_LOG_TARGET(Level::Info, "agent", "event {}", 3);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" INFO  [agent] event 3\n")) << lines[0];
}

TEST_F(LogCapture, FailedResultIsLoggedWithTheCallersTarget) {
  Result<int> failed = fail("disk full");
  failed.error().context("failed to save session");
  EXPECT_EQ(log_err(std::move(failed)), std::nullopt);
  EXPECT_EQ(log_err(Result<int>(5)), 5);
  EXPECT_TRUE(log_err(Result<void>()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" ERROR [] failed to save session: disk full\n")) << lines[0];
}

TEST_F(LogCapture, LogWithLevelFiltersToo) {
  EXPECT_FALSE(log_with_level(Result<void>(fail("x")), Level::Debug));
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace util::log
