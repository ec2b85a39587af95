/*
 * Pins down the identifier types. Each ID kind is a distinct wrapper around a UUID, and new
 * identifiers are random version-4 UUIDs. UUID parsing accepts only the 36-character hyphenated
 * hexadecimal form, in any letter case. IdempotencyKey accepts trimmed ASCII keys of 1 to 128
 * characters drawn from a small set. The static_asserts check at compile time that one kind of
 * identifier cannot be converted to, built from, or compared with another.
 */
#include "kv/clinical-record/identifiers.hpp"

#include <gtest/gtest.h>

#include <concepts>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_set>

#include "record_fixtures.hpp"

namespace kv {
namespace {

using fixtures::repeated;
using fixtures::uuid;

// An identifier of one kind can never stand in for another.
static_assert(!std::is_convertible_v<TenantID, PatientID>);
static_assert(!std::is_constructible_v<PatientID, TenantID>);
static_assert(!std::equality_comparable_with<TenantID, PatientID>);
static_assert(!std::equality_comparable_with<EncounterID, PatientID>);
static_assert(!std::is_convertible_v<UUID, PatientID>);  // wrapping a UUID is always explicit
// A key cannot be built directly from a std::string, so code has to go through the validating
// fromRaw.
static_assert(!std::is_constructible_v<IdempotencyKey, std::string>);

TEST(UUID, ParsesTheCanonicalFormInAnyCase) {
  const auto lower = UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(lower.has_value());
  EXPECT_EQ(UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), lower);
  EXPECT_EQ(UUID::parse("e621E1f8-C36c-495a-93FC-0c247A3e6e5F"), lower);
  EXPECT_EQ(lower->lowercased(), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  EXPECT_EQ(lower->uppercased(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // bytes holds the 16 parsed bytes in text order: the first comes from "e6" and the last from
  // "5f".
  EXPECT_EQ(lower->bytes[0], 0xE6);
  EXPECT_EQ(lower->bytes[15], 0x5F);
}

TEST(UUID, RejectsEveryOtherText) {
  // Exactly 36 bytes with a NUL last, so the length check alone does not reject it.
  const std::string withNul("e621e1f8-c36c-495a-93fc-0c247a3e6e5\0", 36);
  for (const std::string& text : {
           std::string(),
           std::string("e621e1f8-c36c-495a-93fc-0c247a3e6e5"),    // 35
           std::string("e621e1f8-c36c-495a-93fc-0c247a3e6e5f0"),  // 37
           std::string("e621e1f8c36c-495a-93fc-0c247a3e6e5f0"),   // hyphen missing
           std::string("e621e1f-8c36c-495a-93fc-0c247a3e6e5f"),   // hyphen moved
           std::string("g621e1f8-c36c-495a-93fc-0c247a3e6e5f"),   // not hexadecimal
           std::string("{621e1f8-c36c-495a-93fc-0c247a3e6e5}"),   // braces
           std::string(" e621e1f8-c36c-495a-93fc-0c247a3e6e5"),   // space
           std::string("e621e1f8+c36c-495a-93fc-0c247a3e6e5f"),
           std::string("e621e1f8-c36c-495a-93fc-0c247a3e🙂"),  // emoji, 36 bytes
           std::string("e621e1f8-c36c-495a-93fc-0c247a3e6e5\n"),
           withNul,
           repeated("a", 10000),
       }) {
    EXPECT_FALSE(UUID::parse(text).has_value()) << text;
  }
}

TEST(ClinicalRecordIdentifier, NewIdentifiersAreRandomVersion4) {
  std::set<PatientID> seen;
  for (int i = 0; i < 64; ++i) {
    const PatientID id;
    // The high nibble of byte 6 carries the version, and the top two bits of byte 8 carry the
    // variant.
    EXPECT_EQ(id.rawValue.bytes[6] >> 4, 4);       // version
    EXPECT_EQ(id.rawValue.bytes[8] & 0xC0, 0x80);  // RFC 4122 variant
    EXPECT_EQ(id.description(), id.rawValue.lowercased());
    seen.insert(id);
  }
  // 64 constructions gave 64 distinct values.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(ClinicalRecordIdentifier, EqualAndHashedByTheirUUIDWithALowerCaseDescription) {
  const TenantID upper(uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
  const TenantID lower(uuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
  EXPECT_EQ(upper, lower);
  EXPECT_NE(upper, TenantID());
  EXPECT_EQ(upper.description(), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  EXPECT_EQ(std::hash<TenantID>{}(upper), std::hash<TenantID>{}(lower));
  // Upper and lower parse to the same UUID and collapse into one entry, so the set holds two.
  const std::unordered_set<TenantID> tenants{upper, lower, TenantID()};
  EXPECT_EQ(tenants.size(), 2u);
  // The same UUID behind two kinds of identifier: equal texts, different types.
  const PatientID patient(upper.rawValue);
  EXPECT_EQ(patient.description(), upper.description());
}

// Surrounding whitespace and line breaks, U+2028 included, are trimmed before the length is
// counted. What remains must be 1 to 128 ASCII letters, digits, '-', '_', ':' or '.'. Inner
// spaces, tabs, line breaks, NUL, slashes, accents, emoji, combining marks and invalid UTF-8 are
// refused.
TEST(IdempotencyKey, ValidatesTrimmedAsciiKeysOfUpTo128Characters) {
  struct Case {
    std::string input;
    std::optional<std::string> key;
  };
  const std::string max = repeated("a", 128);
  const Case cases[] = {
      {"  order-42:retry.1  ", "order-42:retry.1"},
      {"\t\n key_1 \r\n\u2028", "key_1"},
      {"AZaz09-_:.", "AZaz09-_:."},
      {max, max},
      {"   " + max + "   ", max},  // trimmed first, then counted
      {max + "a", std::nullopt},
      {"", std::nullopt},
      {"     ", std::nullopt},
      {"\n\n\r\n", std::nullopt},
      {"\u00A0\u2029", std::nullopt},
      {"order 42", std::nullopt},
      {"order/42", std::nullopt},
      {"ação", std::nullopt},
      {"a\tb", std::nullopt},
      {"a\r\nb", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"key🙂", std::nullopt},
      {"e\u0301", std::nullopt},  // combining mark
      {"\xFF\xFE", std::nullopt},
      {repeated("a", 10000), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto key = IdempotencyKey::fromRaw(c.input);
    ASSERT_EQ(key.has_value(), c.key.has_value()) << c.input;
    if (key) {
      EXPECT_EQ(key->rawValue(), *c.key);
    }
  }
}

// Comparison is case-sensitive but happens after trimming.
TEST(IdempotencyKey, ComparesCaseSensitively) {
  EXPECT_NE(IdempotencyKey::fromRaw("ABC"), IdempotencyKey::fromRaw("abc"));
  EXPECT_EQ(IdempotencyKey::fromRaw(" abc "), IdempotencyKey::fromRaw("abc"));
}

}  // namespace
}  // namespace kv
