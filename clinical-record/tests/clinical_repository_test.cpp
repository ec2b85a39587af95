/*
 * Exercises the single-threaded rules of InMemoryClinicalRepository: idempotent appends, rules for
 * a resource's first and later versions, reads guarded by the access context, and the chained
 * audit trail. It also covers how often the clock is read and how ClinicalRecordQuery clamps its
 * limit. The fixture shares a settable FixedClinicalClock at 100, inside the context's window, so
 * moving it to 3600 expires access. numbered() builds versions with
 * ClinicalResourceVersion::unchecked, so each refusal comes from the repository's own checks.
 * Refusal cases also confirm that trail and history are left unchanged.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "kv/clinical-record/repository.hpp"
#include "record_fixtures.hpp"

namespace kv {
namespace {

using fixtures::at;
using S = ClinicalRecordStatus;
using E = ClinicalRecordError;

// value() throws if the text is not a valid key, so every key text in these tests has to pass
// fromRaw's rules.
IdempotencyKey key(std::string_view text) { return IdempotencyKey::fromRaw(text).value(); }

// Counts calls to now() so a test can tell how often the repository reads the time. reads is
// mutable and atomic because now() is const.
class CountingClock final : public ClinicalRecordClock {
 public:
  ClinicalTimestamp now() const override {
    ++reads;
    return at(100);
  }
  mutable std::atomic<int> reads = 0;
};

class ClinicalRepository : public ::testing::Test {
 protected:
  std::shared_ptr<FixedClinicalClock> clock = std::make_shared<FixedClinicalClock>(at(100));
  InMemoryClinicalRepository repository{clock};
  fixtures::World world;
  ClinicalResourceID resource;

  // With no expected version, the rows show that the number must be exactly one past the latest.
  ClinicalRecordWrite write(ClinicalResourceVersion version, std::string_view text,
                            std::optional<std::int64_t> expected = std::nullopt) const {
    return ClinicalRecordWrite{std::move(version), expected, key(text), world.context()};
  }

  // A version of `resource` with the given number and status, valid as built.
  ClinicalResourceVersion numbered(std::int64_t number, S status) const {
    auto fields = world.draftFields(resource);
    fields.version = number;
    // previousVersion always follows the number, so only the number itself can be wrong.
    fields.previousVersion = number - 1;
    fields.status = status;
    // Attestation and reason are filled in for every status, so signed and amended versions carry
    // what they need.
    fields.attestations = {world.attestation()};
    fields.reason = "motivo registrado";
    return ClinicalResourceVersion::unchecked(std::move(fields));
  }

  // Reads with the fixture's context and dereferences the result, so it presumes the read is
  // allowed.
  std::vector<ClinicalResourceVersion> historyOf(const ClinicalResourceID& id) {
    return *repository.history(id, world.context());
  }
};

// A first draft is stored as given and produces one audit event. Replaying its key returns the
// stored draft and changes nothing, even with different text and status.
TEST_F(ClinicalRepository, FirstDraftIsStoredAuditedAndReplayedOnce) {
  const auto draft = world.draft(resource);
  const auto stored = repository.append(write(draft, "nota-1"));
  ASSERT_TRUE(stored.has_value()) << stored.error().description();
  EXPECT_EQ(*stored, draft);

  const auto trail = repository.auditTrail();
  ASSERT_EQ(trail.size(), 1u);
  // The action is "prontuario." followed by the stored status.
  EXPECT_EQ(trail[0].action, "prontuario.draft");
  EXPECT_EQ(trail[0].subject, resource.description());
  EXPECT_EQ(trail[0].projectID, world.tenant.description());
  // occurredAt comes from the repository clock, expressed in seconds since 1970.
  EXPECT_EQ(trail[0].occurredAt, ClinicalTime::secondsSince1970(at(100)));
  // The first event has no previous hash and starts the chain that AuditLog::verify walks.
  EXPECT_EQ(trail[0].previousHash, std::nullopt);
  ASSERT_TRUE(UUID::parse(trail[0].id).has_value());
  // Event ids are UUIDs written in lower case.
  EXPECT_EQ(UUID::parse(trail[0].id)->lowercased(), trail[0].id);

  // The first write under a key wins, whatever else differs.
  auto fields = draft.fields();
  fields.payload.text = "outro texto";
  fields.status = S::reviewed;
  // The replay returns the stored first version, not the altered one that was sent.
  EXPECT_EQ(repository.append(write(ClinicalResourceVersion::unchecked(fields), "nota-1")), draft);
  EXPECT_EQ(repository.auditTrail(), trail);
  EXPECT_EQ(historyOf(resource), std::vector{draft});
}

// A used key is refused as duplicateIdempotencyKey when it comes with another resource or a
// different version. Before any comparison, the caller's access to the stored version is checked,
// so a wrong tenant or an expired window reports that error instead.
TEST_F(ClinicalRepository, AReusedKeyIsCheckedForAccessThenRefused) {
  ASSERT_TRUE(repository.append(write(world.draft(resource), "nota-1")).has_value());
  ClinicalRecordWrite otherResource = write(world.draft(), "nota-1");
  EXPECT_EQ(repository.append(otherResource), std::unexpected(E::duplicateIdempotencyKey()));
  EXPECT_EQ(repository.append(write(numbered(2, S::reviewed), "nota-1")),
            std::unexpected(E::duplicateIdempotencyKey()));

  // Access to the stored version is checked before anything is compared.
  ClinicalRecordWrite otherTenant = write(world.draft(resource), "nota-1");
  otherTenant.access.tenantID = TenantID();
  EXPECT_EQ(repository.append(otherTenant), std::unexpected(E::tenantMismatch()));
  // At 3600 the fixture context's window has ended.
  clock->set(at(3600));
  EXPECT_EQ(repository.append(write(world.draft(resource), "nota-1")), std::unexpected(E::accessExpired()));
  // None of these refusals added an audit event.
  EXPECT_EQ(repository.auditTrail().size(), 1u);
}

// A first write must be version 1 in draft. An expected version, if given, must be 0; otherwise
// the conflict reports it against an actual of 0. The expected version is checked before the
// number, so expected 5 on version 2 gives (5, 0). Only the "expected 0" row is stored, which
// leaves one audit event.
TEST_F(ClinicalRepository, FirstWriteRules) {
  struct Case {
    const char* name;
    std::int64_t number;
    S status;
    std::optional<std::int64_t> expected;
    std::optional<ClinicalRecordError> error;
  };
  const Case cases[] = {
      {"version 2 first", 2, S::draft, std::nullopt, E::invalidResource()},
      {"reviewed first", 1, S::reviewed, std::nullopt, E::invalidResource()},
      {"expected 1 on an empty history", 1, S::draft, 1, E::versionConflict(1, 0)},
      {"expected version before number", 2, S::reviewed, 5, E::versionConflict(5, 0)},
      {"expected 0", 1, S::draft, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    // Choosing a fresh resource before numbered() makes each row target an empty history.
    resource = ClinicalResourceID();
    const auto result = repository.append(write(numbered(c.number, c.status), "primeira", c.expected));
    if (c.error) {
      EXPECT_EQ(result, std::unexpected(*c.error)) << c.name;
      EXPECT_TRUE(historyOf(resource).empty()) << c.name;
    } else {
      EXPECT_TRUE(result.has_value()) << c.name;
    }
  }
  EXPECT_EQ(repository.auditTrail().size(), 1u);
}

// After version 1 in draft and version 2 reviewed are stored, every row must be refused with its
// error while trail and history stay unchanged. A patient or tenant that differs from the stored
// resource gives invalidResource even when the number is also wrong. The status move is only
// judged for a correctly numbered version.
TEST_F(ClinicalRepository, LaterWritesAreCheckedAndARefusalChangesNothing) {
  ASSERT_TRUE(repository.append(write(numbered(1, S::draft), "v1")).has_value());
  ASSERT_TRUE(repository.append(write(numbered(2, S::reviewed), "v2", 1)).has_value());
  const auto trail = repository.auditTrail();
  const auto history = historyOf(resource);

  struct Case {
    const char* name;
    ClinicalRecordWrite write;
    ClinicalRecordError error;
  };
  auto otherPatient = numbered(4, S::signed_).fields();
  otherPatient.patientID = PatientID();
  auto otherPatientWrite = write(ClinicalResourceVersion::unchecked(otherPatient), "d");
  // Widening the scope to the new patient keeps authorization from being the reason for refusal.
  otherPatientWrite.access.patientScope.insert(otherPatient.patientID);
  auto otherTenant = numbered(3, S::signed_).fields();
  otherTenant.tenantID = TenantID();
  auto otherTenantWrite = write(ClinicalResourceVersion::unchecked(otherTenant), "outro-tenant");
  // Access follows the new tenant, so the refusal comes from the mismatch with the stored resource
  // and not from access.
  otherTenantWrite.access.tenantID = otherTenant.tenantID;
  auto strangerEncounter = numbered(3, S::signed_).fields();
  strangerEncounter.encounterID = EncounterID();
  auto outOfScope = write(numbered(3, S::signed_), "fora-do-escopo");
  // An empty patient scope admits no patient, so this write fails authorization.
  outOfScope.access.patientScope.clear();
  // With a wrong expected version, a conflict reports the expected and the latest versions, such
  // as (1, 2). Otherwise a wrong number reports the latest plus one and the given number: (3, 4)
  // for a skip, (3, 2) for a repeat.
  Case cases[] = {
      {"expected 1 while latest is 2", write(numbered(3, S::signed_), "a", 1), E::versionConflict(1, 2)},
      {"number skips", write(numbered(4, S::signed_), "b"), E::versionConflict(3, 4)},
      {"number repeats", write(numbered(2, S::signed_), "c", 2), E::versionConflict(3, 2)},
      {"patient before number", otherPatientWrite, E::invalidResource()},
      {"another tenant", otherTenantWrite, E::invalidResource()},
      {"reviewed to amended", write(numbered(3, S::amended), "e"), E::invalidTransition()},
      {"back to draft", write(numbered(3, S::draft), "f", 2), E::invalidTransition()},
      {"same status", write(numbered(3, S::reviewed), "g"), E::invalidTransition()},
      {"patient out of scope", outOfScope, E::unauthorized()},
      {"encounter out of scope", write(ClinicalResourceVersion::unchecked(strangerEncounter), "h"),
       E::encounterOutOfScope()},
  };
  for (auto& c : cases) {
    EXPECT_EQ(repository.append(c.write), std::unexpected(c.error)) << c.name;
    EXPECT_EQ(repository.auditTrail(), trail) << c.name;
    EXPECT_EQ(historyOf(resource), history) << c.name;
  }
  // No refused key was kept: each can still be used.
  EXPECT_TRUE(repository.append(write(numbered(3, S::signed_), "fora-do-escopo", 2)).has_value());
  EXPECT_TRUE(repository.append(write(numbered(4, S::amended), "a")).has_value());
  EXPECT_EQ(repository.auditTrail().size(), 4u);
}

// Draft cannot jump to signed; it must go through reviewed first.
TEST_F(ClinicalRepository, DraftStraightToSignedIsRefused) {
  ASSERT_TRUE(repository.append(write(numbered(1, S::draft), "v1")).has_value());
  EXPECT_EQ(repository.append(write(numbered(2, S::signed_), "v2")), std::unexpected(E::invalidTransition()));
}

TEST_F(ClinicalRepository, TheMoveIsCheckedNotTheContent) {
  const auto draft = world.draft(resource);
  const auto reviewed = *draft.transitioning(S::reviewed, world.author, at(20));
  const auto signedVersion =
      *reviewed.transitioning(S::signed_, world.author, at(30), std::nullopt, world.attestation());
  // Amended copies the signed version's fields, attestation included, with a new number, a new
  // predecessor and a reason.
  auto amended = signedVersion.fields();
  amended.version = 4;
  amended.previousVersion = 3;
  amended.status = S::amended;
  amended.reason = "assinatura no campo errado";
  for (const auto& [version, name] : {std::pair{draft, "1"}, std::pair{reviewed, "2"}, std::pair{signedVersion, "3"},
                                      std::pair{*ClinicalResourceVersion::make(amended), "4"}}) {
    EXPECT_TRUE(repository.append(write(version, name)).has_value()) << name;
  }
  const auto trail = repository.auditTrail();
  std::vector<std::string> actions;
  for (const auto& event : trail) actions.push_back(event.action);
  EXPECT_EQ(actions, (std::vector<std::string>{"prontuario.draft", "prontuario.reviewed", "prontuario.signed",
                                               "prontuario.amended"}));
  EXPECT_TRUE(AuditLog::verify(trail));
}

// Reads of a resource with no versions return an empty result without any access check, even for
// another tenant. Once versions exist, only the latest is checked. Version 1's encounter lies
// outside the context's scope, yet history still returns both versions.
TEST_F(ClinicalRepository, ReadsCheckOnlyTheLatestVersionAndOnlyWhenThereIsOne) {
  ClinicalAccessContext refused = world.context();
  refused.tenantID = TenantID();
  EXPECT_EQ(repository.latest(resource, refused).value(), std::nullopt);
  EXPECT_TRUE(repository.history(resource, refused).value().empty());

  auto first = numbered(1, S::draft).fields();
  first.encounterID = EncounterID();
  auto second = numbered(2, S::reviewed).fields();
  second.encounterID = world.encounter;
  auto anyEncounter = world.context();
  anyEncounter.encounterScope.clear();
  for (const auto& [fields, name] : {std::pair{first, "1"}, std::pair{second, "2"}}) {
    // Written with an empty encounter scope, so version 1's foreign encounter is accepted.
    ASSERT_TRUE(repository.append({ClinicalResourceVersion::unchecked(fields), std::nullopt, key(name), anyEncounter})
                    .has_value());
  }
  // The first version's encounter is outside this context's scope; only the latest counts.
  const auto all = repository.history(resource, world.context());
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].version(), 1);
  EXPECT_EQ((*all)[1].version(), 2);
  EXPECT_EQ(repository.latest(resource, world.context()).value(), (*all)[1]);

  // Now that a latest version exists, the other tenant is refused.
  EXPECT_EQ(repository.latest(resource, refused), std::unexpected(E::tenantMismatch()));
  clock->set(at(3600));
  EXPECT_EQ(repository.latest(resource, world.context()), std::unexpected(E::accessExpired()));
  EXPECT_EQ(repository.history(resource, world.context()), std::unexpected(E::accessExpired()));
}

// Five resources each get draft, reviewed and signed versions. Each write is replayed with its
// key, which succeeds, and retried under a new key, which is refused because the number is taken.
// Only first writes add events, so the trail holds 15 events with distinct ids. The events verify
// as a chain, and each has the time set just before its write.
TEST_F(ClinicalRepository, TheAuditTrailHasOneVerifiedEventPerAcceptedWrite) {
  int accepted = 0;
  for (int r = 0; r < 5; ++r) {
    resource = ClinicalResourceID();
    for (const auto& [number, status] : {std::pair{1, S::draft}, std::pair{2, S::reviewed}, std::pair{3, S::signed_}}) {
      const std::string name = fixtures::label(fixtures::label("r", r) + "-v", number);
      // The clock moves by one per accepted write, so event i should carry 100 + i.
      clock->set(at(100 + accepted));
      ASSERT_TRUE(repository.append(write(numbered(number, status), name)).has_value());
      ++accepted;
      EXPECT_TRUE(repository.append(write(numbered(number, status), name)).has_value());  // replay
      EXPECT_FALSE(repository.append(write(numbered(number, status), name + "-x")).has_value());
    }
  }
  const auto trail = repository.auditTrail();
  ASSERT_EQ(trail.size(), static_cast<std::size_t>(accepted));
  EXPECT_TRUE(AuditLog::verify(trail));
  std::set<std::string> ids;
  for (std::size_t i = 0; i < trail.size(); ++i) {
    ids.insert(trail[i].id);
    EXPECT_EQ(trail[i].occurredAt, ClinicalTime::secondsSince1970(at(100 + static_cast<std::int64_t>(i))));
  }
  EXPECT_EQ(ids.size(), trail.size());
}

// append reads the clock once, whether it stores, replays or refuses. latest and history read it
// once for an existing resource and not at all for an unknown one. auditTrail does not read it.
TEST(ClinicalRepositoryClock, IsReadOncePerCallThatNeedsIt) {
  const auto clock = std::make_shared<CountingClock>();
  InMemoryClinicalRepository repository(clock);
  const fixtures::World world;
  const ClinicalResourceID resource;
  const auto reads = [&](auto&& call) {
    const int before = clock->reads;
    call();
    return clock->reads - before;
  };
  const ClinicalRecordWrite first{world.draft(resource), std::nullopt, key("k1"), world.context()};
  EXPECT_EQ(reads([&] { (void)repository.append(first); }), 1);
  EXPECT_EQ(reads([&] { (void)repository.append(first); }), 1);  // replay
  ClinicalRecordWrite refused = first;
  refused.idempotencyKey = key("k2");
  // k2 is refused because version 1 is taken, but the refusal still costs one clock read.
  EXPECT_EQ(reads([&] { (void)repository.append(refused); }), 1);
  EXPECT_EQ(reads([&] { (void)repository.latest(resource, world.context()); }), 1);
  EXPECT_EQ(reads([&] { (void)repository.history(resource, world.context()); }), 1);
  EXPECT_EQ(reads([&] { (void)repository.latest(ClinicalResourceID(), world.context()); }), 0);
  EXPECT_EQ(reads([&] { (void)repository.auditTrail(); }), 0);
}

// A null clock makes the repository use the system time. The context window is set around the
// current time, and the event's time must fall within 60 seconds of it.
TEST(ClinicalRepositoryClock, ANullClockReadsTheSystemTime) {
  InMemoryClinicalRepository repository(nullptr);
  const fixtures::World world;
  auto context = world.context();
  const auto now = SystemClinicalClock().now();
  context.authenticatedAt = now - std::chrono::minutes(1);
  context.expiresAt = now + std::chrono::minutes(10);
  ASSERT_TRUE(repository.append({world.draft(), std::nullopt, key("k"), context}).has_value());
  EXPECT_NEAR(repository.auditTrail()[0].occurredAt, ClinicalTime::secondsSince1970(now), 60.0);
}

// The limit is clamped to [1, 200] across the whole int64 range: -5 and 0 become 1, 57 stays 57,
// and 201 becomes 200.
TEST(ClinicalRecordQuery, LimitIsClampedIntoOneToTwoHundred) {
  const auto max = std::numeric_limits<std::int64_t>::max();
  const auto min = std::numeric_limits<std::int64_t>::min();
  for (const auto& [given, kept] :
       {std::pair{min, std::int64_t{1}}, std::pair{std::int64_t{-5}, std::int64_t{1}},
        std::pair{std::int64_t{0}, std::int64_t{1}}, std::pair{std::int64_t{1}, std::int64_t{1}},
        std::pair{std::int64_t{57}, std::int64_t{57}}, std::pair{std::int64_t{200}, std::int64_t{200}},
        std::pair{std::int64_t{201}, std::int64_t{200}}, std::pair{max, std::int64_t{200}}}) {
    EXPECT_EQ(ClinicalRecordQuery(PatientID(), {ClinicalResourceKind::note}, given).limit, kept) << given;
  }
}

}  // namespace
}  // namespace kv
