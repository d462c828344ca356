#include "util/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "util/fatal.h"

namespace util {
namespace {

Result<int> parse_port(std::string_view text) {
  if (text.empty()) return fail("empty port");
  return static_cast<int>(text.size());
}

Result<int> load_port(std::string_view text) {
  int port = QZ_TRY_CONTEXT(parse_port(text), "failed to read port file {}", "/x/hook-port");
  return port + 1;
}

Result<void> check(bool ok) {
  if (!ok) return fail("check failed");
  return {};
}

Result<int> run_check(bool ok) {
  QZ_TRY(check(ok));
  return 7;
}

enum class Kind { Busy, Missing };

std::expected<int, TypedError<Kind>> typed(bool ok) {
  if (!ok) return std::unexpected(TypedError<Kind>(Kind::Missing, "row missing"));
  return 1;
}

Result<int> typed_into_plain(bool ok) {
  int v = QZ_TRY_CONTEXT(typed(ok), "failed to load row");
  return v;
}

TEST(Error, ContextChainReadsOutermostFirst) {
  auto r = load_port("");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "failed to read port file /x/hook-port");
  EXPECT_EQ(r.error().root_cause(), "empty port");
  EXPECT_EQ(r.error().to_string(), "failed to read port file /x/hook-port: empty port");
  EXPECT_EQ(fmt::format("{}", r.error()), r.error().to_string());
  EXPECT_EQ(load_port("abc").value(), 4);
}

TEST(Error, TryPassesVoidResults) {
  EXPECT_EQ(run_check(true).value(), 7);
  EXPECT_EQ(run_check(false).error().message(), "check failed");
}

TEST(Error, TypedErrorKeepsKindAndConvertsToPlainError) {
  auto r = typed(false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Kind::Missing);
  auto plain = typed_into_plain(false);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().to_string(), "failed to load row: row missing");
}

TEST(Error, FromErrnoKeepsTheCode) {
  Error e = Error::from_errno("open /nope", ENOENT);
  EXPECT_EQ(e.os_error(), ENOENT);
  EXPECT_EQ(e.message(), "open /nope: No such file or directory");
}

TEST(Error, WithContextLeavesSuccessAlone) {
  EXPECT_EQ(with_context(Result<int>(3), "unused").value(), 3);
  EXPECT_EQ(with_context(Result<int>(fail("inner")), "outer").error().to_string(), "outer: inner");
}

TEST(FatalDeathTest, PrintsTheExactMessage) {
  EXPECT_DEATH(fatal("cannot update Workspace while it is already being updated"),
               "cannot update Workspace while it is already being updated\n  at .*error_test.cc:[0-9]+");
}

}  // namespace
}  // namespace util
