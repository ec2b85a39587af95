// Runs only inside a session bus with an unlocked gnome-keyring (see
// run_with_keyring.sh); it talks to the real Secret Service.
#include <gtest/gtest.h>

#include "kv/core/secret_store.hpp"
#include "secret_store_contract.hpp"

namespace kv {
namespace {

// Needs a reachable, unlocked keyring, because the shared contract writes the account
// "remote-token" under this service name and then deletes it.
TEST(KeychainSecretStore, Contract) {
  KeychainSecretStore store("app.kestrova.test");
  expectSecretStoreContract(store, "remote-token");
}

TEST(KeychainSecretStore, ItemsAreSeparatedByServiceAndAccount) {
  KeychainSecretStore alpha("app.kestrova.test.alpha");
  KeychainSecretStore beta("app.kestrova.test.beta");
  // Two services share the account "conta", and one service holds two accounts. A lookup keyed on
  // only one of the two attributes would return the wrong byte.
  ASSERT_TRUE(alpha.set({'a'}, "conta").has_value());
  ASSERT_TRUE(beta.set({'b'}, "conta").has_value());
  ASSERT_TRUE(alpha.set({'c'}, "outra").has_value());
  EXPECT_EQ(stored(alpha, "conta"), std::optional<SecretBytes>(SecretBytes{'a'}));
  EXPECT_EQ(stored(beta, "conta"), std::optional<SecretBytes>(SecretBytes{'b'}));
  EXPECT_EQ(stored(alpha, "outra"), std::optional<SecretBytes>(SecretBytes{'c'}));
  // Removing alpha's "conta" must leave beta's copy untouched. The final removals clear the real
  // keyring, so the next run starts empty.
  ASSERT_TRUE(alpha.remove("conta").has_value());
  EXPECT_EQ(stored(beta, "conta"), std::optional<SecretBytes>(SecretBytes{'b'}));
  EXPECT_TRUE(beta.remove("conta").has_value());
  EXPECT_TRUE(alpha.remove("outra").has_value());
}

}  // namespace
}  // namespace kv
