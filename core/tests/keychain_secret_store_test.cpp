#include <gtest/gtest.h>

#include <cstdlib>

#include "kv/core/secret_store.hpp"

namespace kv {
namespace {

// Without a reachable Secret Service every operation reports the platform's
// status; the empty account is refused before the service is contacted.
TEST(KeychainSecretStore, UnreachableServiceReportsTheStatus) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kv-bus", 1);
  KeychainSecretStore store("app.kestrova.test");

  const auto set = store.set({'x'}, "conta");
  ASSERT_FALSE(set.has_value());
  EXPECT_TRUE(std::holds_alternative<SecretStoreKeychain>(set.error()));
  const auto get = store.get("conta");
  ASSERT_FALSE(get.has_value());
  EXPECT_TRUE(std::holds_alternative<SecretStoreKeychain>(get.error()));
  const auto removed = store.remove("conta");
  ASSERT_FALSE(removed.has_value());
  EXPECT_TRUE(std::holds_alternative<SecretStoreKeychain>(removed.error()));

  const SecretStoreError empty = SecretStoreEmptyAccount{};
  EXPECT_EQ(store.set({'x'}, ""), std::unexpected(empty));
  EXPECT_EQ(store.get("").error(), empty);
  EXPECT_EQ(store.remove(""), std::unexpected(empty));
}

}  // namespace
}  // namespace kv
