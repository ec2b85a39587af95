#pragma once
// Opaque secret bytes addressed by an account name, behind one interface:
// MemorySecretStore keeps them only in process memory (what the workspace
// uses); KeychainSecretStore files them in the Secret Service under a service
// name.

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv {

using SecretBytes = std::vector<std::uint8_t>;

// The credential store refused the operation with this status (for the
// Secret Service: the GError code).
struct SecretStoreKeychain {
  std::int32_t status = 0;
  bool operator==(const SecretStoreKeychain&) const = default;
};
// The account name was empty.
struct SecretStoreEmptyAccount {
  bool operator==(const SecretStoreEmptyAccount&) const = default;
};
using SecretStoreError = std::variant<SecretStoreKeychain, SecretStoreEmptyAccount>;

class SecretStoring {
 public:
  virtual ~SecretStoring() = default;

  // Stores the bytes under the account, replacing any earlier value.
  [[nodiscard]] virtual std::expected<void, SecretStoreError> set(const SecretBytes& data,
                                                                  std::string_view account) = 0;
  // The stored value, or nullopt when there is none (not an error).
  [[nodiscard]] virtual std::expected<std::optional<SecretBytes>, SecretStoreError> get(std::string_view account) = 0;
  // Deletes the value; deleting an absent value is not an error.
  [[nodiscard]] virtual std::expected<void, SecretStoreError> remove(std::string_view account) = 0;
};

// Safe to share between threads: every access happens under its lock.
class MemorySecretStore final : public SecretStoring {
 public:
  MemorySecretStore() = default;
  MemorySecretStore(const MemorySecretStore&) = delete;
  MemorySecretStore& operator=(const MemorySecretStore&) = delete;

  [[nodiscard]] std::expected<void, SecretStoreError> set(const SecretBytes& data, std::string_view account) override;
  [[nodiscard]] std::expected<std::optional<SecretBytes>, SecretStoreError> get(std::string_view account) override;
  [[nodiscard]] std::expected<void, SecretStoreError> remove(std::string_view account) override;

 private:
  std::mutex lock_;
  std::map<std::string, SecretBytes, std::less<>> values_;
};

// Items live in the default collection of the Secret Service (libsecret),
// identified by the attributes "service" and "account". Values are stored as
// raw bytes (content type application/octet-stream), so any byte buffer
// round-trips unchanged. Holds no state besides the service name.
class KeychainSecretStore final : public SecretStoring {
 public:
  explicit KeychainSecretStore(std::string service) : service_(std::move(service)) {}

  const std::string& service() const noexcept { return service_; }

  [[nodiscard]] std::expected<void, SecretStoreError> set(const SecretBytes& data, std::string_view account) override;
  [[nodiscard]] std::expected<std::optional<SecretBytes>, SecretStoreError> get(std::string_view account) override;
  [[nodiscard]] std::expected<void, SecretStoreError> remove(std::string_view account) override;

 private:
  std::string service_;
};

}  // namespace kv
