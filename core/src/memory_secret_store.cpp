/*
 * Keeps secrets in a map guarded by a mutex, with the same contract as the keychain store. An
 * empty account is rejected, set replaces any earlier value, and removing an absent account
 * succeeds.
 */
#include "kv/core/secret_store.hpp"

namespace kv {
namespace {

// Copied from a static object: GCC 12 reports the inactive alternative's
// bytes of a freshly built variant as uninitialized.
const SecretStoreError emptyAccount = SecretStoreEmptyAccount{};

}  // namespace

std::expected<void, SecretStoreError> MemorySecretStore::set(const SecretBytes& data, std::string_view account) {
  if (account.empty()) return std::unexpected(emptyAccount);
  std::lock_guard guard(lock_);
  values_.insert_or_assign(std::string(account), data);
  return {};
}

std::expected<std::optional<SecretBytes>, SecretStoreError> MemorySecretStore::get(std::string_view account) {
  if (account.empty()) return std::unexpected(emptyAccount);
  std::lock_guard guard(lock_);
  // Returns a copy made under the lock, so the result stays valid after the entry is replaced or
  // removed.
  if (auto found = values_.find(account); found != values_.end()) return std::optional<SecretBytes>(found->second);
  return std::optional<SecretBytes>();
}

std::expected<void, SecretStoreError> MemorySecretStore::remove(std::string_view account) {
  if (account.empty()) return std::unexpected(emptyAccount);
  std::lock_guard guard(lock_);
  // Removing an absent account is not an error, which matches the keychain store.
  if (auto found = values_.find(account); found != values_.end()) values_.erase(found);
  return {};
}

}  // namespace kv
