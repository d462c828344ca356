#pragma once
// Credentials kept for the user: one account name and password per URL, in
// a store that outlives the program (the desktop's Secret Service on Linux;
// `MemoryKeychain` in tests).
//
// The URL text is the only key: "https://a.dev" and "https://a.dev/" are two
// items. The platform operations copy their arguments and run the store's
// blocking calls on the background executor:
//
//   auto task = read_credentials(bg, keychain, "https://api.example.com");
//   util::Result<std::optional<Credentials>> found = co_await std::move(task);
//
// Failures come back as errors whose text names the operation ("reading
// password failed: ..."); nothing here logs, and passwords never appear in
// an error, a log line or a formatted value.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scheduler/executor.h"
#include "scheduler/task.h"
#include "util/error.h"

namespace duve {

struct Credentials {
  std::string username;
  // Raw bytes, not necessarily text.
  std::vector<uint8_t> password;

  bool operator==(const Credentials&) const = default;
};

// Status codes the stores share: no item for the URL, and the user declining
// to unlock the store (a read then finds nothing).
inline constexpr int kKeychainItemNotFound = -25300;
inline constexpr int kKeychainUserCanceled = -128;

enum class KeychainOperation : uint8_t { Read, Update, Create, Delete };

// "reading password failed: {detail}", "updating ...", "creating ...",
// "delete password failed: {detail}".
util::Error keychain_error(KeychainOperation operation, std::string_view detail);

// A credential store. Its calls block; they run on background threads and
// may run concurrently.
class Keychain {
 public:
  virtual ~Keychain() = default;
  // None when there is no item for the URL (or the user declined to unlock).
  virtual util::Result<std::optional<Credentials>> read(const std::string& url) = 0;
  // Updates the URL's item in place (account and password) or creates it.
  virtual util::Result<void> write(const std::string& url, const std::string& username,
                                   std::span<const uint8_t> password) = 0;
  // Fails when there is no item for the URL.
  virtual util::Result<void> remove(const std::string& url) = 0;
};

scheduler::Task<util::Result<std::optional<Credentials>>> read_credentials(const scheduler::BackgroundExecutor& bg,
                                                                           std::shared_ptr<Keychain> keychain,
                                                                           std::string url);
scheduler::Task<util::Result<void>> write_credentials(const scheduler::BackgroundExecutor& bg,
                                                      std::shared_ptr<Keychain> keychain, std::string url,
                                                      std::string username, std::vector<uint8_t> password);
scheduler::Task<util::Result<void>> delete_credentials(const scheduler::BackgroundExecutor& bg,
                                                       std::shared_ptr<Keychain> keychain, std::string url);

// The store of tests (and of a platform without one): items in memory, with
// the same errors as a real store.
class MemoryKeychain final : public Keychain {
 public:
  util::Result<std::optional<Credentials>> read(const std::string& url) override;
  util::Result<void> write(const std::string& url, const std::string& username,
                           std::span<const uint8_t> password) override;
  util::Result<void> remove(const std::string& url) override;

  // Makes every later call fail with `status` (a locked or broken store);
  // none restores normal work.
  void fail_with(std::optional<int> status);
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Credentials, std::less<>> items_;
  std::optional<int> failure_;
};

}  // namespace duve
