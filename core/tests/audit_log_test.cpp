/*
 * Checks the hash-chained audit log. Each event's hash is the SHA-256 of a bar-separated canonical
 * text that ends with the previous event's hash, or ROOT for the first event. threeEvents builds a
 * valid three-event chain with appending. The tampering tests copy that chain, alter one field or
 * the order, and expect verify to fail and firstBreak to name the first index whose link or own
 * hash no longer holds. Further tests cover the whole-log manifest digest and the JSON round trip.
 */
#include "kv/core/audit_log.hpp"

#include <gtest/gtest.h>

#include "kv/core/hash.hpp"

namespace kv {
namespace {

std::vector<AuditEvent> threeEvents() {
  std::vector<AuditEvent> log;
  // Each appending call takes the log by value and returns it with the new event chained to the
  // last event's hash.
  log = AuditLog::appending(std::move(log), "e1", 1733390000.0, "fluxo.abrir", "planejar-implementar-revisar",
                            "kestrova");
  log = AuditLog::appending(std::move(log), "e2", 1733390000.25, "fluxo.aprovar", "plano", "kestrova");
  log = AuditLog::appending(std::move(log), "e3", 1733390001.5, "mv.ler", "mock", "kestrova");
  return log;
}

TEST(KVHash, Sha256OfTextAndBytesIsLowerCaseHex) {
  EXPECT_EQ(KVHash::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
  EXPECT_EQ(KVHash::sha256Hex(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(KVHash::sha256Hex("abc"), KVHash::sha256Hex(abc));
}

TEST(AuditCanonicalText, WorkedExampleAndRootForTheFirstEvent) {
  // The fields are id, time, action, subject, the fifth field ('-' when absent) and the previous
  // hash ('ROOT' when absent). A bar inside a field is escaped with a backslash.
  EXPECT_EQ(AuditLog::canonicalText("a", 1.5, "b", "x|y", std::nullopt, std::nullopt), "a|1.5|b|x\\|y|-|ROOT");
  const auto event = AuditLog::make("a", 1.5, "b", "x|y", std::nullopt, std::nullopt);
  EXPECT_EQ(event.hash, KVHash::sha256Hex("a|1.5|b|x\\|y|-|ROOT"));
  EXPECT_FALSE(event.previousHash.has_value());
}

TEST(AuditCanonicalText, EscapingKeepsFieldBoundariesApart) {
  const auto barLeft = AuditLog::make("i", 1.0, "a|b", "c", std::nullopt, std::nullopt);
  const auto barRight = AuditLog::make("i", 1.0, "a", "b|c", std::nullopt, std::nullopt);
  EXPECT_NE(barLeft.hash, barRight.hash);
  // Backslashes are doubled before bars are escaped: "\|" cannot pose as an escaped bar.
  EXPECT_EQ(AuditLog::canonicalText("i", 1.0, "a\\", "|b", std::nullopt, std::nullopt), "i|1.0|a\\\\|\\|b|-|ROOT");
  // The hash covers the escaped text, so it differs from the hash of the plain unescaped join.
  EXPECT_NE(AuditLog::make("i", 1.0, "s", "x|y", std::nullopt, std::nullopt).hash,
            KVHash::sha256Hex("i|1.0|s|x|y|-|ROOT"));
  // An absent fifth field and the literal string '-' produce identical canonical text.
  EXPECT_EQ(AuditLog::canonicalText("i", 1.0, "a", "s", std::nullopt, std::nullopt),
            AuditLog::canonicalText("i", 1.0, "a", "s", std::string("-"), std::nullopt));
}

// Times print as the shortest text that reads back to the same double, always with a decimal
// point, so 0.0 stays 0.0.
TEST(AuditCanonicalText, OccurredAtIsShortestRoundTripWithAPoint) {
  EXPECT_EQ(AuditLog::occurredAtText(1733390000.0), "1733390000.0");
  EXPECT_EQ(AuditLog::occurredAtText(1733390000.25), "1733390000.25");
  EXPECT_EQ(AuditLog::occurredAtText(0.1), "0.1");
  EXPECT_EQ(AuditLog::occurredAtText(1765579312.123456), "1765579312.123456");
  EXPECT_EQ(AuditLog::occurredAtText(0.0), "0.0");
}

TEST(AuditChain, AppendingChainsEachEventToThePreviousHash) {
  const auto log = threeEvents();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_FALSE(log[0].previousHash.has_value());
  EXPECT_EQ(log[1].previousHash, log[0].hash);
  EXPECT_EQ(log[2].previousHash, log[1].hash);
  EXPECT_TRUE(AuditLog::verify(log));
  // An empty log verifies.
  EXPECT_TRUE(AuditLog::verify({}));
}

TEST(AuditChain, VerifyRejectsEveryKindOfTamperingAtItsFirstBreak) {
  const auto intact = threeEvents();

  auto changedDigit = intact;
  std::string previous = *changedDigit[1].previousHash;
  // Flipping one hex digit of a stored link breaks the chain at that event.
  previous[0] = previous[0] == '0' ? '1' : '0';
  changedDigit[1].previousHash = previous;
  EXPECT_FALSE(AuditLog::verify(changedDigit));
  EXPECT_EQ(AuditLog::firstBreak(changedDigit), 1u);

  auto swapped = intact;
  // After the swap, index 1 holds e3, whose link names e2's hash rather than e1's.
  std::swap(swapped[1], swapped[2]);
  EXPECT_FALSE(AuditLog::verify(swapped));
  EXPECT_EQ(AuditLog::firstBreak(swapped), 1u);

  auto editedSubject = intact;
  editedSubject[2].subject = "outro";
  EXPECT_FALSE(AuditLog::verify(editedSubject));
  // Editing a field makes the stored hash disagree with the recomputed one at that same index.
  EXPECT_EQ(AuditLog::firstBreak(editedSubject), 2u);

  // Re-chaining the tail from an edited event still breaks at the edit.
  auto rechained = intact;
  // Event 1 is rebuilt with a link that is not e0's hash. Event 2 chains correctly to the rebuilt
  // event, yet the break is still reported at 1.
  rechained[1] = AuditLog::make("e2", 1733390000.25, "fluxo.aprovar", "implementacao", "kestrova", "0000");
  rechained[2] = AuditLog::make("e3", 1733390001.5, "mv.ler", "mock", "kestrova", rechained[1].hash);
  EXPECT_FALSE(AuditLog::verify(rechained));
  EXPECT_EQ(AuditLog::firstBreak(rechained), 1u);

  const auto orphan = AuditLog::make("x", 1.0, "a", "s", std::nullopt, intact[0].hash);
  // A lone first event must carry no previous hash.
  EXPECT_FALSE(AuditLog::verify({orphan}));

  auto truncatedFront = intact;
  truncatedFront.erase(truncatedFront.begin());
  EXPECT_FALSE(AuditLog::verify(truncatedFront));
  // Dropping the head leaves e2 first while it still holds a link, so the break is at 0.
  EXPECT_EQ(AuditLog::firstBreak(truncatedFront), 0u);
  EXPECT_EQ(AuditLog::firstBreak(intact), std::nullopt);
}

TEST(AuditManifest, HashesTheJoinedHashes) {
  EXPECT_EQ(AuditLog::manifestHash({}), KVHash::sha256Hex(""));
  const auto log = threeEvents();
  // The manifest is the SHA-256 of the event hashes joined by line feeds, and of the empty string
  // for an empty log.
  EXPECT_EQ(AuditLog::manifestHash(log), KVHash::sha256Hex(log[0].hash + "\n" + log[1].hash + "\n" + log[2].hash));
  auto shorter = log;
  shorter.pop_back();
  // Dropping the tail keeps the chain valid, so only the manifest reveals the loss.
  EXPECT_TRUE(AuditLog::verify(shorter));
  EXPECT_NE(AuditLog::manifestHash(shorter), AuditLog::manifestHash(log));
}

TEST(AuditJson, RoundTripLeavesAbsentOptionalsOut) {
  const auto event = AuditLog::make("a", 1.5, "b", "x|y", std::nullopt, std::nullopt);
  const auto encoded = AuditLog::toJson(event);
  // Absent optional fields are omitted as keys.
  EXPECT_FALSE(encoded.contains("projectID"));
  EXPECT_FALSE(encoded.contains("previousHash"));
  EXPECT_EQ(AuditLog::fromJson(encoded), event);
  // Round-tripping through dump and parse must reproduce the event, including the double time.
  EXPECT_EQ(AuditLog::fromJson(json::Json::parse(encoded.dump())), event);

  const auto chained = threeEvents()[1];
  EXPECT_EQ(AuditLog::fromJson(AuditLog::toJson(chained)), chained);
}

TEST(AuditJson, MissingOrMistypedRequiredKeysFail) {
  // Each required key is removed in turn, and any single missing key must make the decode fail.
  for (const char* key : {"id", "occurredAt", "action", "subject", "hash"}) {
    auto encoded = AuditLog::toJson(threeEvents()[0]);
    encoded.erase(key);
    EXPECT_FALSE(AuditLog::fromJson(encoded).has_value()) << key;
  }
  auto mistyped = AuditLog::toJson(threeEvents()[0]);
  mistyped["occurredAt"] = "ontem";
  EXPECT_FALSE(AuditLog::fromJson(mistyped).has_value());
  // A non-object value is refused.
  EXPECT_FALSE(AuditLog::fromJson(json::Json::array()).has_value());
}

}  // namespace
}  // namespace kv
