#pragma once
// Credentials in the desktop's Secret Service (the user's keyring), one item
// per URL: the URL and the account name are the item's attributes, the
// password is its secret.
//
//   auto keychain = std::make_shared<SecretServiceKeychain>();
//   read_credentials(bg, keychain, "https://api.example.com");   // duve/keychain.h
//
// Calls block on D-Bus (and on the keyring's unlock prompt); run them on the
// background executor, as the platform operations do. Any thread.

#include "duve/keychain.h"

namespace duve::linux_platform {

class SecretServiceKeychain final : public Keychain {
 public:
  util::Result<std::optional<Credentials>> read(const std::string& url) override;
  util::Result<void> write(const std::string& url, const std::string& username,
                           std::span<const uint8_t> password) override;
  util::Result<void> remove(const std::string& url) override;
};

}  // namespace duve::linux_platform
