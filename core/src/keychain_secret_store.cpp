/*
 * Stores, reads and deletes secret bytes in the desktop secret service through libsecret's
 * synchronous calls, with each item keyed by a service and account attribute pair under one
 * schema. Each operation rejects an empty account, builds a fresh attribute table, and turns a
 * GError into a keychain error that carries the error's code. GLib objects are held in unique_ptrs
 * with unref deleters, so they are released on every return path.
 */
#include <libsecret/secret.h>

#include <memory>

#include "kv/core/secret_store.hpp"

namespace kv {
namespace {

// The content type attached to each stored value; the bytes are treated as opaque binary.
constexpr const char* itemContentType = "application/octet-stream";

const SecretSchema* genericSchema() {
  // Built once on the first call and shared by all three operations; the entry with a null name
  // ends the attribute list.
  static const SecretSchema schema = {"app.kestrova.GenericSecret",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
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
                                      nullptr};
  return &schema;
}

struct HashTableRelease {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueRelease {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableRelease>;
using Value = std::unique_ptr<SecretValue, ValueRelease>;

Attributes attributesFor(const std::string& service, std::string_view account) {
  // The table owns its keys and values: both are freed with g_free when the table is unref'd, so
  // every inserted string must be a GLib copy.
  Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  // g_strndup with an explicit size, because a string_view need not be null-terminated.
  g_hash_table_insert(table.get(), g_strdup("service"), g_strndup(service.data(), service.size()));
  g_hash_table_insert(table.get(), g_strdup("account"), g_strndup(account.data(), account.size()));
  return table;
}

// Copied from a static object: GCC 12 reports the inactive alternative's
// bytes of a freshly built variant as uninitialized.
const SecretStoreError emptyAccount = SecretStoreEmptyAccount{};

// Takes ownership of error: the code is copied out before the error is freed, so the caller must
// not touch it afterwards.
SecretStoreError failure(GError* error) {
  const std::int32_t status = error->code;
  g_error_free(error);
  return SecretStoreKeychain{status};
}

}  // namespace

std::expected<void, SecretStoreError> KeychainSecretStore::set(const SecretBytes& data, std::string_view account) {
  if (account.empty()) return std::unexpected(emptyAccount);
  const auto attributes = attributesFor(service_, account);
  // An empty buffer may have a null data pointer, so an empty literal is passed instead; the
  // explicit length lets the bytes contain zeros.
  const Value value(secret_value_new(data.empty() ? "" : reinterpret_cast<const gchar*>(data.data()),
                                     static_cast<gssize>(data.size()), itemContentType));
  // The label shown to users; for example, service "mail" and account "bob" give "mail (bob)".
  const std::string label = service_ + " (" + std::string(account) + ")";
  GError* error = nullptr;
  // An item with the same attributes in the collection is updated in place.
  const gboolean stored =
      secret_service_store_sync(nullptr, genericSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                value.get(), nullptr, &error);
  // A set error is checked first because it carries the specific code; a false result with no
  // error is reported with code -1.
  if (error != nullptr) return std::unexpected(failure(error));
  if (!stored) return std::unexpected(SecretStoreError(SecretStoreKeychain{-1}));
  return {};
}

std::expected<std::optional<SecretBytes>, SecretStoreError> KeychainSecretStore::get(std::string_view account) {
  if (account.empty()) return std::unexpected(emptyAccount);
  const auto attributes = attributesFor(service_, account);
  GError* error = nullptr;
  // A null value with no error means no item matched, which gives an empty optional rather than a
  // failure.
  const Value value(secret_service_lookup_sync(nullptr, genericSchema(), attributes.get(), nullptr, &error));
  if (error != nullptr) return std::unexpected(failure(error));
  if (!value) return std::optional<SecretBytes>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  if (bytes == nullptr) return std::optional<SecretBytes>();
  const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
  // Copies the bytes out before value is unref'd at scope end, so the result does not point into
  // freed memory.
  return std::optional<SecretBytes>(SecretBytes(begin, begin + length));
}

std::expected<void, SecretStoreError> KeychainSecretStore::remove(std::string_view account) {
  if (account.empty()) return std::unexpected(emptyAccount);
  const auto attributes = attributesFor(service_, account);
  GError* error = nullptr;
  // FALSE without an error means nothing matched, which is no failure.
  secret_service_clear_sync(nullptr, genericSchema(), attributes.get(), nullptr, &error);
  if (error != nullptr) return std::unexpected(failure(error));
  return {};
}

}  // namespace kv
