#include "duve/keychain.h"

#include <fmt/format.h>

namespace duve {

util::Error keychain_error(KeychainOperation operation, std::string_view detail) {
  switch (operation) {
    case KeychainOperation::Read:
      return util::Error::format("reading password failed: {}", detail);
    case KeychainOperation::Update:
      return util::Error::format("updating password failed: {}", detail);
    case KeychainOperation::Create:
      return util::Error::format("creating password failed: {}", detail);
    case KeychainOperation::Delete:
      return util::Error::format("delete password failed: {}", detail);
  }
  return util::Error::format("password operation failed: {}", detail);
}

scheduler::Task<util::Result<std::optional<Credentials>>> read_credentials(const scheduler::BackgroundExecutor& bg,
                                                                           std::shared_ptr<Keychain> keychain,
                                                                           std::string url) {
  return bg.spawn([keychain = std::move(keychain), url = std::move(url)] { return keychain->read(url); });
}

scheduler::Task<util::Result<void>> write_credentials(const scheduler::BackgroundExecutor& bg,
                                                      std::shared_ptr<Keychain> keychain, std::string url,
                                                      std::string username, std::vector<uint8_t> password) {
  return bg.spawn([keychain = std::move(keychain), url = std::move(url), username = std::move(username),
                   password = std::move(password)] { return keychain->write(url, username, password); });
}

scheduler::Task<util::Result<void>> delete_credentials(const scheduler::BackgroundExecutor& bg,
                                                       std::shared_ptr<Keychain> keychain, std::string url) {
  return bg.spawn([keychain = std::move(keychain), url = std::move(url)] { return keychain->remove(url); });
}

util::Result<std::optional<Credentials>> MemoryKeychain::read(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(keychain_error(KeychainOperation::Read, std::to_string(*failure_)));
  auto it = items_.find(url);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

util::Result<void> MemoryKeychain::write(const std::string& url, const std::string& username,
                                         std::span<const uint8_t> password) {
  std::lock_guard lock(mutex_);
  auto it = items_.find(url);
  if (failure_) {
    auto operation = it == items_.end() ? KeychainOperation::Create : KeychainOperation::Update;
    return std::unexpected(keychain_error(operation, std::to_string(*failure_)));
  }
  Credentials credentials{username, std::vector<uint8_t>(password.begin(), password.end())};
  if (it == items_.end()) {
    items_.emplace(url, std::move(credentials));
  } else {
    it->second = std::move(credentials);
  }
  return {};
}

util::Result<void> MemoryKeychain::remove(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(keychain_error(KeychainOperation::Delete, std::to_string(*failure_)));
  if (items_.erase(url) == 0) {
    return std::unexpected(keychain_error(KeychainOperation::Delete, std::to_string(kKeychainItemNotFound)));
  }
  return {};
}

void MemoryKeychain::fail_with(std::optional<int> status) {
  std::lock_guard lock(mutex_);
  failure_ = status;
}

size_t MemoryKeychain::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace duve
