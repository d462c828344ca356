#include "duve/keychain.h"

#include <gtest/gtest.h>

#include "scheduler/test_dispatcher.h"

namespace duve {
namespace {

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

class KeychainTest : public ::testing::Test {
 protected:
  template <class T>
  T run(scheduler::Task<T> task) {
    return ex.foreground.block(std::move(task));
  }

  util::Result<std::optional<Credentials>> read(std::string url) {
    return run(read_credentials(ex.background, keychain, std::move(url)));
  }
  util::Result<void> write(std::string url, std::string user, std::string password) {
    return run(write_credentials(ex.background, keychain, std::move(url), std::move(user), bytes(password)));
  }
  util::Result<void> remove(std::string url) {
    return run(delete_credentials(ex.background, keychain, std::move(url)));
  }

  scheduler::TestExecutors ex = scheduler::make_test_executors(3);
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
};

TEST_F(KeychainTest, ReadsWhatWasWrittenAndNothingElse) {
  auto missing = read("https://a.dev");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, std::nullopt);

  ASSERT_TRUE(write("https://a.dev", "ann", std::string("p\0w", 3)).has_value());
  auto found = read("https://a.dev");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (Credentials{"ann", bytes(std::string("p\0w", 3))}));
  // The URL text is the whole key.
  EXPECT_EQ(*read("https://a.dev/"), std::nullopt);
  EXPECT_EQ(*read("https://A.dev"), std::nullopt);
}

TEST_F(KeychainTest, WritingAgainReplacesAccountAndPasswordInPlace) {
  ASSERT_TRUE(write("https://a.dev", "ann", "one").has_value());
  ASSERT_TRUE(write("https://a.dev", "bob", "two").has_value());
  EXPECT_EQ(keychain->size(), 1u);
  EXPECT_EQ(**read("https://a.dev"), (Credentials{"bob", bytes("two")}));
}

TEST_F(KeychainTest, DeletingRemovesTheItemAndAMissingItemIsAnError) {
  ASSERT_TRUE(write("https://a.dev", "ann", "one").has_value());
  ASSERT_TRUE(remove("https://a.dev").has_value());
  EXPECT_EQ(*read("https://a.dev"), std::nullopt);

  auto again = remove("https://a.dev");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().to_string(), "delete password failed: -25300");
}

TEST_F(KeychainTest, StoreFailuresNameTheOperation) {
  ASSERT_TRUE(write("https://old.dev", "ann", "secret-password").has_value());
  keychain->fail_with(-25293);
  const std::pair<util::Result<void>, const char*> writes[] = {
      {write("https://old.dev", "ann", "secret-password"), "updating password failed: -25293"},
      {write("https://new.dev", "ann", "secret-password"), "creating password failed: -25293"},
      {remove("https://old.dev"), "delete password failed: -25293"},
  };
  for (const auto& [result, text] : writes) {
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().to_string(), text);
  }
  auto failed_read = read("https://old.dev");
  ASSERT_FALSE(failed_read.has_value());
  EXPECT_EQ(failed_read.error().to_string(), "reading password failed: -25293");

  keychain->fail_with(std::nullopt);
  EXPECT_EQ(**read("https://old.dev"), (Credentials{"ann", bytes("secret-password")}));
}

TEST_F(KeychainTest, OperationsRunOnTheBackgroundExecutor) {
  auto task = write_credentials(ex.background, keychain, "https://a.dev", "ann", bytes("pw"));
  EXPECT_EQ(keychain->size(), 0u);  // nothing ran yet
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(keychain->size(), 1u);
  EXPECT_TRUE(run(std::move(task)).has_value());
}

}  // namespace
}  // namespace duve
