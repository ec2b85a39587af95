/*
 * Shared checks that the keychain and memory store tests both run. expectSecretStoreContract takes
 * one account through remove, get, set, replace, an empty value and removal again. It then checks
 * that an empty account name is refused by set, get and remove alike. stored unwraps a get for
 * comparison.
 */
#pragma once
// Behaviour every SecretStoring implementation shares.

#include <gtest/gtest.h>

#include "kv/core/secret_store.hpp"

namespace kv {

// The value a successful get returns; a failed get is reported and reads as absent.
inline std::optional<SecretBytes> stored(SecretStoring& store, std::string_view account) {
  auto value = store.get(account);
  EXPECT_TRUE(value.has_value()) << "get failed for " << account;
  // On error this returns nullopt, which looks the same as absent, but the EXPECT above has
  // already failed.
  return value ? *value : std::nullopt;
}

inline void expectSecretStoreContract(SecretStoring& store, const std::string& account) {
  // NUL, 0xFF, 0x80 and a newline catch stores that treat the value as a C string or as text.
  const SecretBytes first = {'u', 'm', 0x00, 0xFF, 0x80, '\n'};
  const SecretBytes second = {'d', 'o', 'i', 's'};

  ASSERT_TRUE(store.remove(account).has_value()) << "removing an absent value succeeds";
  auto missing = store.get(account);
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value()) << "an account never set is absent, not an error";

  ASSERT_TRUE(store.set(first, account).has_value());
  EXPECT_EQ(stored(store, account), std::optional<SecretBytes>(first)) << "bytes round-trip, NUL and 0xFF included";
  ASSERT_TRUE(store.set(second, account).has_value());
  EXPECT_EQ(stored(store, account), std::optional<SecretBytes>(second)) << "the second set replaces the first";
  // An empty value is stored under a separate account and must read back as present but empty, not
  // absent.
  ASSERT_TRUE(store.set(SecretBytes{}, account + "-vazio").has_value());
  EXPECT_EQ(stored(store, account + "-vazio"), std::optional<SecretBytes>(SecretBytes{}));

  ASSERT_TRUE(store.remove(account).has_value());
  ASSERT_TRUE(store.remove(account + "-vazio").has_value());
  EXPECT_EQ(stored(store, account), std::optional<SecretBytes>());
  // Removing the already-absent account again must still succeed.
  EXPECT_TRUE(store.remove(account).has_value());

  const SecretStoreError empty = SecretStoreEmptyAccount{};
  EXPECT_EQ(store.set(first, ""), std::unexpected(empty));
  EXPECT_EQ(store.get("").error(), empty);
  EXPECT_EQ(store.remove(""), std::unexpected(empty));
}

}  // namespace kv
