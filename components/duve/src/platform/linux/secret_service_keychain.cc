#include "platform/linux/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <memory>

namespace duve::linux_platform {
namespace {

const SecretSchema kSchema = {
    "dev.velmora.InternetPassword",
    SECRET_SCHEMA_NONE,
    {
        {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct ObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct HashUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct ItemListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using Attributes = std::unique_ptr<GHashTable, HashUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// The message of a failure, never anything of the item.
std::string describe(GError* error) { return error && error->message ? error->message : "unknown error"; }

util::Result<ServicePtr> service(KeychainOperation operation) {
  GError* raw = nullptr;
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  ErrorPtr error(raw);
  if (!service) return std::unexpected(keychain_error(operation, describe(error.get())));
  return service;
}

Attributes server_attributes(const std::string& url) {
  return Attributes(secret_attributes_build(&kSchema, "server", url.c_str(), nullptr));
}

// The URL's items; the first one is the URL's credentials.
util::Result<ItemList> find_items(SecretService* service, const std::string& url, SecretSearchFlags flags,
                                  KeychainOperation operation) {
  Attributes attributes = server_attributes(url);
  GError* raw = nullptr;
  ItemList items(secret_service_search_sync(service, &kSchema, attributes.get(), flags, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) return std::unexpected(keychain_error(operation, describe(error.get())));
  return items;
}

}  // namespace

util::Result<std::optional<Credentials>> SecretServiceKeychain::read(const std::string& url) {
  ServicePtr secrets = QZ_TRY(service(KeychainOperation::Read));
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
  ItemList items = QZ_TRY(find_items(secrets.get(), url, flags, KeychainOperation::Read));
  if (!items) return std::nullopt;
  auto* item = static_cast<SecretItem*>(items->data);
  // Still locked: the user declined to unlock the keyring.
  if (secret_item_get_locked(item)) return std::nullopt;

  Attributes attributes(secret_item_get_attributes(item));
  auto* account = static_cast<const char*>(g_hash_table_lookup(attributes.get(), "account"));
  if (!account) return util::fail("account was missing from keychain item");
  ValuePtr secret(secret_item_get_secret(item));
  if (!secret) return util::fail("password was missing from keychain item");
  gsize length = 0;
  auto* bytes = reinterpret_cast<const uint8_t*>(secret_value_get(secret.get(), &length));
  return Credentials{account, std::vector<uint8_t>(bytes, bytes + length)};
}

util::Result<void> SecretServiceKeychain::write(const std::string& url, const std::string& username,
                                                std::span<const uint8_t> password) {
  ServicePtr secrets = QZ_TRY(service(KeychainOperation::Update));
  Attributes attributes(secret_attributes_build(&kSchema, "server", url.c_str(), "account", username.c_str(), nullptr));
  ValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(password.data()), static_cast<gssize>(password.size()),
                                  "application/octet-stream"));

  ItemList items = QZ_TRY(find_items(secrets.get(), url, SECRET_SEARCH_UNLOCK, KeychainOperation::Update));
  GError* raw = nullptr;
  if (items) {
    // In place, so that a new account name replaces the old one.
    auto* item = static_cast<SecretItem*>(items->data);
    if (secret_item_set_attributes_sync(item, &kSchema, attributes.get(), nullptr, &raw)) {
      secret_item_set_secret_sync(item, value.get(), nullptr, &raw);
    }
    ErrorPtr error(raw);
    if (error) return std::unexpected(keychain_error(KeychainOperation::Update, describe(error.get())));
    return {};
  }
  secret_service_store_sync(secrets.get(), &kSchema, attributes.get(), SECRET_COLLECTION_DEFAULT, url.c_str(),
                            value.get(), nullptr, &raw);
  ErrorPtr error(raw);
  if (error) return std::unexpected(keychain_error(KeychainOperation::Create, describe(error.get())));
  return {};
}

util::Result<void> SecretServiceKeychain::remove(const std::string& url) {
  ServicePtr secrets = QZ_TRY(service(KeychainOperation::Delete));
  Attributes attributes = server_attributes(url);
  GError* raw = nullptr;
  gboolean removed = secret_service_clear_sync(secrets.get(), &kSchema, attributes.get(), nullptr, &raw);
  ErrorPtr error(raw);
  if (error) return std::unexpected(keychain_error(KeychainOperation::Delete, describe(error.get())));
  if (!removed)
    return std::unexpected(keychain_error(KeychainOperation::Delete, std::to_string(kKeychainItemNotFound)));
  return {};
}

}  // namespace duve::linux_platform
