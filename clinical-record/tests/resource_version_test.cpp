/*
 * Tests the versioned clinical resource. make validates a full field set, transitioning derives
 * the next immutable version under the status lifecycle, and the small value types trim and cut
 * their texts. Each operation returns an expected carrying a ClinicalRecordError, so cases compare
 * whole results, and several tests fix which check fires first when more than one fails. The World
 * fixture supplies a valid draft that each test edits field by field.
 */
#include "kv/clinical-record/resource_version.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <unordered_set>

#include "kv/clinical-record/record_hash.hpp"
#include "record_fixtures.hpp"

namespace kv {
namespace {

using fixtures::at;
using fixtures::repeated;
using S = ClinicalRecordStatus;
using E = ClinicalRecordError;

// A version in any status, valid as built.
ClinicalResourceVersion inStatus(const fixtures::World& world, S status) {
  // Version 4 over 3 with one attestation, plus a reason for amended or corrected, lets the
  // lifecycle test build a starting version in any status.
  auto fields = world.draftFields();
  fields.version = 4;
  fields.previousVersion = 3;
  fields.status = status;
  fields.attestations = {world.attestation()};
  if (status == S::amended || status == S::corrected) fields.reason = "laudo corrigido";
  return *ClinicalResourceVersion::make(std::move(fields));
}

// The lifecycle allows exactly six moves: draft to reviewed, reviewed to signed, signed to amended
// or corrected, and each of those two back to signed. Any other pair, staying put included, gives
// invalidTransition.
TEST(ClinicalRecordLifecycle, AllowsExactlySixMovesAndTransitioningFollowsIt) {
  const fixtures::World world;
  const std::set<std::pair<S, S>> allowed = {
      {S::draft, S::reviewed},    {S::reviewed, S::signed_}, {S::signed_, S::amended},
      {S::signed_, S::corrected}, {S::amended, S::signed_},  {S::corrected, S::signed_},
  };
  const auto newPayload = ClinicalResourcePayload::make(ClinicalResourceKind::note, "texto novo");
  for (S from : allCases<S>()) {
    const auto version = inStatus(world, from);
    for (S to : allCases<S>()) {
      const bool expected = allowed.contains({from, to});
      EXPECT_EQ(ClinicalRecordLifecycle::allows(from, to), expected) << rawValue(from) << " → " << rawValue(to);
      // Everything a move could need is given, so only the table decides.
      const auto next = version.transitioning(to, world.author, at(20), "motivo", world.attestation(), newPayload);
      if (expected) {
        EXPECT_TRUE(next.has_value()) << rawValue(from) << " → " << rawValue(to);
      } else {
        EXPECT_EQ(next, std::unexpected(E::invalidTransition())) << rawValue(from) << " → " << rawValue(to);
      }
    }
  }
}

// make checks the number pair first, then a reason for amended or corrected, then an attestation
// for signed, so the earliest failing check decides the error. Numbers must be at least 1, and a
// given previous number must be exactly one less; leaving it out is allowed at any number. A
// reason that is only whitespace, including U+2028, counts as missing.
TEST(ClinicalResourceVersion, MakeChecksNumbersThenReasonThenAttestation) {
  const fixtures::World world;
  struct Case {
    const char* name;
    std::int64_t version;
    std::optional<std::int64_t> previous;
    S status;
    std::optional<std::string> reason;
    bool attested;
    std::optional<ClinicalRecordError> error;
  };
  const auto max = std::numeric_limits<std::int64_t>::max();
  const auto min = std::numeric_limits<std::int64_t>::min();
  const Case cases[] = {
      {"first draft", 1, std::nullopt, S::draft, std::nullopt, false, std::nullopt},
      {"version 0", 0, std::nullopt, S::draft, std::nullopt, false, E::invalidResource()},
      {"smallest number", min, std::nullopt, S::draft, std::nullopt, false, E::invalidResource()},
      {"gap to previous", 3, 1, S::draft, std::nullopt, false, E::invalidResource()},
      {"previous equal", 3, 3, S::draft, std::nullopt, false, E::invalidResource()},
      {"no previous at 3", 3, std::nullopt, S::draft, std::nullopt, false, std::nullopt},
      {"largest number", max, max - 1, S::reviewed, std::nullopt, false, std::nullopt},
      {"number before reason", 0, std::nullopt, S::amended, std::nullopt, false, E::invalidResource()},
      {"amended without reason", 2, 1, S::amended, std::nullopt, true, E::missingReason()},
      {"corrected with blank reason", 2, 1, S::corrected, " \n\t\u2028", true, E::missingReason()},
      {"reason before attestation", 2, 1, S::amended, std::nullopt, false, E::missingReason()},
      {"amended with reason", 2, 1, S::amended, "  valor errado  ", false, std::nullopt},
      {"signed without attestation", 3, 2, S::signed_, std::nullopt, false, E::missingAttestation()},
      {"signed with attestation", 3, 2, S::signed_, std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    auto fields = world.draftFields();
    fields.version = c.version;
    fields.previousVersion = c.previous;
    fields.status = c.status;
    fields.reason = c.reason;
    if (c.attested) fields.attestations = {world.attestation()};
    const auto made = ClinicalResourceVersion::make(fields);
    if (c.error) {
      EXPECT_EQ(made, std::unexpected(*c.error)) << c.name;
    } else {
      ASSERT_TRUE(made.has_value()) << c.name;
      EXPECT_EQ(made->fields(), fields) << c.name;  // stored as given, reason untrimmed
    }
  }
}

// id joins the lower-cased resource UUID and the version number with a colon, even when the UUID
// was parsed from upper case.
TEST(ClinicalResourceVersion, IdIsTheLowerCaseResourceAndTheNumber) {
  const fixtures::World world;
  auto fields = world.draftFields(ClinicalResourceID(fixtures::uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
  fields.version = 3;
  EXPECT_EQ(ClinicalResourceVersion::make(fields)->id(), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f:3");
}

// transitioning copies identifiers, provenance and payload, increments the number and links the
// previous one, records the actor as author at the given instant, trims the reason and adds the
// actor to the reviewers.
TEST(ClinicalResourceVersion, TransitioningBuildsTheNextVersion) {
  const fixtures::World world;
  const auto draft = world.draft();
  const PractitionerID reviewer;
  const auto reviewed = draft.transitioning(S::reviewed, reviewer, at(30), "  conferido \n");
  ASSERT_TRUE(reviewed.has_value());
  EXPECT_EQ(reviewed->resourceID(), draft.resourceID());
  EXPECT_EQ(reviewed->tenantID(), draft.tenantID());
  EXPECT_EQ(reviewed->patientID(), draft.patientID());
  EXPECT_EQ(reviewed->encounterID(), draft.encounterID());
  EXPECT_EQ(reviewed->provenance(), draft.provenance());
  EXPECT_EQ(reviewed->payload(), draft.payload());
  EXPECT_EQ(reviewed->version(), 2);
  EXPECT_EQ(reviewed->previousVersion(), 1);
  EXPECT_EQ(reviewed->status(), S::reviewed);
  EXPECT_EQ(reviewed->authorID(), reviewer);  // the actor, not the first author
  EXPECT_EQ(reviewed->recordedAt(), at(30));
  EXPECT_EQ(reviewed->reason(), "conferido");
  EXPECT_EQ(reviewed->reviewerIDs(), std::vector{reviewer});
  EXPECT_EQ(draft.version(), 1);  // the original is untouched
  EXPECT_EQ(draft.status(), S::draft);

  // Signing appends the given attestation, resets the reason to absent and carries the reviewers
  // over.
  const auto signedVersion =
      reviewed->transitioning(S::signed_, world.author, at(40), std::nullopt, world.attestation());
  ASSERT_TRUE(signedVersion.has_value());
  EXPECT_EQ(signedVersion->attestations(), std::vector{world.attestation()});
  EXPECT_EQ(signedVersion->reason(), std::nullopt);
  EXPECT_EQ(signedVersion->reviewerIDs(), std::vector{reviewer});

  const auto newText = ClinicalResourcePayload::make(ClinicalResourceKind::observation, "K 4,1 mmol/L");
  // Amending replaces the payload with the one given.
  const auto amended =
      signedVersion->transitioning(S::amended, world.author, at(50), "valor errado", std::nullopt, newText);
  ASSERT_TRUE(amended.has_value());
  EXPECT_EQ(amended->payload(), newText);
  // Attestations accumulate: signing again needs no new one.
  const auto resigned = amended->transitioning(S::signed_, world.author, at(60));
  ASSERT_TRUE(resigned.has_value());
  // Draft 1, reviewed 2, signed 3, amended 4, signed again 5.
  EXPECT_EQ(resigned->version(), 5);
  EXPECT_EQ(resigned->attestations().size(), 1u);
  EXPECT_EQ(resigned->payload(), newText);
}

// Refusals include signing with no attestation either stored or given, and a blank or absent
// reason for amend or correct. An amend or correct without a new payload is reported as
// signedResourceIsImmutable, checked before the reason, and a move the table forbids gives
// invalidTransition.
TEST(ClinicalResourceVersion, TransitioningRefusals) {
  const fixtures::World world;
  const auto newText = ClinicalResourcePayload::make(ClinicalResourceKind::note, "novo texto");
  auto unattested = world.draftFields();
  unattested.status = S::reviewed;
  unattested.version = 2;
  const auto reviewed = *ClinicalResourceVersion::make(unattested);
  const auto signedVersion = inStatus(world, S::signed_);
  const auto draft = world.draft();
  struct Case {
    const char* name;
    // Cases hold references, and the versions they refer to outlive the array.
    const ClinicalResourceVersion& from;
    S to;
    std::optional<std::string_view> reason;
    std::optional<ClinicalResourcePayload> payload;
    ClinicalRecordError error;
  };
  const Case cases[] = {
      {"sign without any attestation", reviewed, S::signed_, std::nullopt, std::nullopt, E::missingAttestation()},
      {"amend with a blank reason", signedVersion, S::amended, "   ", newText, E::missingReason()},
      {"correct with line breaks only", signedVersion, S::corrected, "\r\n\n", newText, E::missingReason()},
      {"amend without reason", signedVersion, S::amended, std::nullopt, newText, E::missingReason()},
      {"amend without payload", signedVersion, S::amended, "valor errado", std::nullopt,
       E::signedResourceIsImmutable()},
      {"payload checked before reason", signedVersion, S::corrected, std::nullopt, std::nullopt,
       E::signedResourceIsImmutable()},
      {"draft to signed", draft, S::signed_, "x", newText, E::invalidTransition()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.from.transitioning(c.to, world.author, at(70), c.reason, std::nullopt, c.payload),
              std::unexpected(c.error))
        << c.name;
  }
}

// An actor already listed as reviewer is not added twice, and a reason that trims to nothing is
// kept as an empty string, not absent.
TEST(ClinicalResourceVersion, ReviewersAreListedOnceAndBlankReasonsKeptEmpty) {
  const fixtures::World world;
  auto fields = world.draftFields();
  fields.reviewerIDs = {world.author};  // as a decoded version might carry
  const auto draft = *ClinicalResourceVersion::make(fields);
  const auto reviewed = draft.transitioning(S::reviewed, world.author, at(5), "  ");
  ASSERT_TRUE(reviewed.has_value());
  EXPECT_EQ(reviewed->reviewerIDs(), std::vector{world.author});
  EXPECT_EQ(reviewed->reason(), std::optional<std::string>(""));
}

// unchecked skips validation so the largest number can exist; its successor would overflow int64,
// so transitioning refuses with invalidResource.
TEST(ClinicalResourceVersion, TheLargestNumberHasNoSuccessor) {
  const fixtures::World world;
  auto fields = world.draftFields();
  fields.version = std::numeric_limits<std::int64_t>::max();
  const auto last = ClinicalResourceVersion::unchecked(fields);
  EXPECT_EQ(last.transitioning(S::reviewed, world.author, at(5)), std::unexpected(E::invalidResource()));
}

// Attestation role and statement are trimmed and cut to 120 and 2000 characters, counting a
// thumbs-up with a skin tone as one character. Either one trimming to empty gives
// missingAttestation.
TEST(ClinicalRecordValues, TextsAreTrimmedAndCutInCharacters) {
  const PractitionerID who;
  struct AttestationCase {
    std::string role;
    std::string statement;
    std::optional<std::pair<std::string, std::string>> stored;
  };
  const AttestationCase attestations[] = {
      {"  médico  ", "\nconfirmo\n", std::pair{"médico", "confirmo"}},
      {repeated("r", 150), "ok", std::pair{repeated("r", 120), "ok"}},
      {"médico", repeated("👍🏽", 2100), std::pair{"médico", repeated("👍🏽", 2000)}},
      {"   ", "confirmo", std::nullopt},
      {"médico", "\r\n", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : attestations) {
    const auto made = ClinicalAttestation::make(who, c.role, c.statement, fixtures::at(1));
    if (!c.stored) {
      EXPECT_EQ(made, std::unexpected(E::missingAttestation())) << c.role;
      continue;
    }
    ASSERT_TRUE(made.has_value()) << c.role;
    EXPECT_EQ(made->role, c.stored->first);
    EXPECT_EQ(made->statement, c.stored->second);
  }

  // Provenance texts are cut but not trimmed: the source to 240 characters counting its two
  // leading spaces (2 plus 238), coverage to 4000 and each limitation to 1000, with empty
  // limitations kept.
  const auto provenance =
      ClinicalProvenance::make("  " + repeated("s", 300), at(1), ClinicalProvenance::CaptureMethod::device,
                               repeated("c", 4001), {repeated("l", 1001), "  curta  ", ""});
  EXPECT_EQ(provenance.sourceSystem, "  " + repeated("s", 238));
  EXPECT_EQ(provenance.coverage, repeated("c", 4000));
  EXPECT_EQ(provenance.limitations, (std::vector<std::string>{repeated("l", 1000), "  curta  ", ""}));
  EXPECT_EQ(provenance.method, ClinicalProvenance::CaptureMethod::device);

  // Payload text is cut at 20000 characters, where a letter with its combining accent counts as
  // one, and is never trimmed, so whitespace-only text stays.
  EXPECT_EQ(ClinicalResourcePayload::make(ClinicalResourceKind::note, repeated("p", 20001)).text, repeated("p", 20000));
  EXPECT_EQ(ClinicalResourcePayload::make(ClinicalResourceKind::note, "  \n").text, "  \n");
  EXPECT_EQ(ClinicalResourcePayload::make(ClinicalResourceKind::note, repeated("a\u0301", 20001)).text,
            repeated("a\u0301", 20000));
}

// An unchecked copy of the same fields is equal and hashes alike, so the set keeps one of the
// pair, and a fresh world.draft() is a distinct value, leaving two. Two contexts built alike
// collapse to one.
TEST(ClinicalRecordValues, EqualValuesHashAlike) {
  const fixtures::World world;
  const auto draft = world.draft();
  const auto copy = ClinicalResourceVersion::unchecked(draft.fields());
  EXPECT_EQ(std::hash<ClinicalResourceVersion>{}(draft), std::hash<ClinicalResourceVersion>{}(copy));
  const std::unordered_set<ClinicalResourceVersion> versions{draft, copy, world.draft()};
  EXPECT_EQ(versions.size(), 2u);
  const std::unordered_set<ClinicalAccessContext> contexts{world.context(), world.context()};
  EXPECT_EQ(contexts.size(), 1u);
}

}  // namespace
}  // namespace kv
