/*
 * Checks the in-memory store against the shared SecretStoring contract, then under concurrency. In
 * the concurrency test, eight threads each write a 64-byte value filled with their own index to
 * one account and read it back 500 times. A read that mixed bytes from two writers would show a
 * torn update.
 */
#include <gtest/gtest.h>

#include <thread>

#include "kv/core/secret_store.hpp"
#include "secret_store_contract.hpp"

namespace kv {
namespace {

TEST(MemorySecretStore, Contract) {
  MemorySecretStore store;
  expectSecretStoreContract(store, "remote-token");
}

TEST(MemorySecretStore, ConcurrentWritersAndReadersSeeWholeValues) {
  MemorySecretStore store;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&store, t] {
      const SecretBytes mine(64, static_cast<std::uint8_t>(t));
      for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(store.set(mine, "shared").has_value());
        auto value = store.get("shared");
        ASSERT_TRUE(value.has_value());
        ASSERT_TRUE(value->has_value());
        const auto& bytes = **value;
        ASSERT_EQ(bytes.size(), 64u);
        // Another thread may have written in between, so the test checks only that all bytes are
        // the same, not which thread's value came back.
        ASSERT_TRUE(std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == bytes[0]; }));
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace
}  // namespace kv
