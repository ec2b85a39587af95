/*
 * Checks how break-glass grants and clinical access contexts are validated when made, and how
 * authorize chooses between allowing a read and each kind of refusal. Each test starts from the
 * fixtures::World context or from the at() timestamps, changes one thing, and compares the result
 * with an expected value or a ClinicalRecordError. Reasons are expected to be trimmed of
 * whitespace and line breaks, counted in user-perceived characters, and cut to 1000. Device IDs
 * are refused when blank, but otherwise stored untrimmed and cut to 240. The authorize table fixes
 * the order of the checks, so a maintainer reordering them will see rows fail.
 */
#include "kv/clinical-record/access_context.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "record_fixtures.hpp"

namespace kv {
namespace {

using fixtures::at;
using fixtures::repeated;

// Each row gives a raw reason and a window. Stored is the text make should keep, or it is absent
// when make must refuse with missingReason. Trimming happens before counting: "   123456789   "
// keeps nine digits and fails, while ten digits pass. Length is counted in grapheme clusters, so
// nine skin-toned thumbs fail and ten pass. Longer reasons are cut to 1000 characters, whether
// they are plain x or é. An authorizedAt that is not strictly before expiresAt is reported with
// the same missingReason error.
TEST(ClinicalBreakGlass, NeedsTenCharactersOfReasonAndANonEmptyWindow) {
  struct Case {
    std::string reason;
    std::int64_t authorizedAt;
    std::int64_t expiresAt;
    std::optional<std::string> stored;  // absent: missingReason
  };
  const std::string thumbs = "👍🏽";  // one character, four code points
  const Case cases[] = {
      {"   123456789   ", 0, 60, std::nullopt},
      {"  1234567890  ", 0, 60, "1234567890"},
      {"\nparada cardiorrespiratória\r\n", 0, 60, "parada cardiorrespiratória"},
      {"\n\n\r\n\u2028", 0, 60, std::nullopt},
      {repeated(thumbs, 9), 0, 60, std::nullopt},
      {repeated(thumbs, 10), 0, 60, repeated(thumbs, 10)},
      {"1234567890", 60, 60, std::nullopt},  // empty window
      {"1234567890", 60, 0, std::nullopt},
      {repeated("x", 1200), 0, 60, repeated("x", 1000)},
      {repeated("é", 1001), 0, 60, repeated("é", 1000)},
  };
  for (const auto& c : cases) {
    // at() turns the table's integers into ClinicalTimestamp values, so the windows here are just
    // ordered pairs of instants.
    const auto made = ClinicalBreakGlass::make(c.reason, at(c.authorizedAt), at(c.expiresAt));
    if (!c.stored) {
      // A bad window and a short reason give the same error, so this branch cannot tell which rule
      // refused the row.
      EXPECT_EQ(made, std::unexpected(ClinicalRecordError::missingReason())) << c.reason;
      continue;
    }
    // ASSERT ends the test at the first unexpected refusal, so the dereferences below only run on
    // a stored grant.
    ASSERT_TRUE(made.has_value()) << c.reason;
    // Compared with the trimmed and truncated text, not with the input.
    EXPECT_EQ(made->reason, *c.stored);
    EXPECT_EQ(made->authorizedAt, at(c.authorizedAt));
    EXPECT_EQ(made->expiresAt, at(c.expiresAt));
  }
}

// Each row starts from the fixture's valid context, applies one change, and expects make either to
// refuse with unauthorized or to keep the device ID shown. An empty role set is refused, and so is
// an expiresAt that is not after authenticatedAt. A device made only of spaces or line breaks is
// refused too. A nonblank device is stored untrimmed and cut to 240 grapheme clusters, so "e" plus
// a combining accent counts as one character.
TEST(ClinicalAccessContext, NeedsARoleAWindowAndADevice) {
  const fixtures::World world;
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the row lambdas capture anything.
    void (*change)(ClinicalAccessContext&);
    std::optional<std::string> storedDevice;  // absent: unauthorized
  };
  const Case cases[] = {
      {"valid", [](ClinicalAccessContext&) {}, "estacao-uti-3"},
      {"no roles", [](ClinicalAccessContext& c) { c.roles.clear(); }, std::nullopt},
      {"empty window", [](ClinicalAccessContext& c) { c.expiresAt = c.authenticatedAt; }, std::nullopt},
      {"reversed window", [](ClinicalAccessContext& c) { c.expiresAt = c.authenticatedAt - std::chrono::seconds(1); },
       std::nullopt},
      {"blank device", [](ClinicalAccessContext& c) { c.deviceID = "   "; }, std::nullopt},
      {"device of line breaks", [](ClinicalAccessContext& c) { c.deviceID = "\r\n\n"; }, std::nullopt},
      {"device kept untrimmed", [](ClinicalAccessContext& c) { c.deviceID = "  tablet-7  "; }, "  tablet-7  "},
      {"long device", [](ClinicalAccessContext& c) { c.deviceID = repeated("d", 300); }, repeated("d", 240)},
      {"long decomposed device", [](ClinicalAccessContext& c) { c.deviceID = repeated("e\u0301", 300); },
       repeated("e\u0301", 240)},
      {"break-glass window not compared",
       [](ClinicalAccessContext& c) {
         // The grant ends long before the context's own window begins, yet make accepts it. Its
         // window is only consulted later, by authorize.
         c.breakGlass = *ClinicalBreakGlass::make("sala vermelha, PCR", at(-999999), at(-999998));
       },
       "estacao-uti-3"},
  };
  for (const auto& c : cases) {
    // A fresh copy per row keeps one row's change from leaking into the next.
    ClinicalAccessContext proposed = world.context();
    c.change(proposed);
    const auto made = ClinicalAccessContext::make(proposed);
    if (!c.storedDevice) {
      EXPECT_EQ(made, std::unexpected(ClinicalRecordError::unauthorized())) << c.name;
      continue;
    }
    ASSERT_TRUE(made.has_value()) << c.name;
    EXPECT_EQ(made->deviceID, *c.storedDevice) << c.name;
    // Putting the expected device into the proposed copy lets the single equality below confirm
    // that make altered no other field.
    proposed.deviceID = *c.storedDevice;
    EXPECT_EQ(*made, proposed) << c.name;  // every other field unchanged
  }
}

// How a row supplies the encounter to authorize: none passes nullopt, inScope passes the fixture's
// encounter, and outOfScope passes a fresh identifier.
enum class Encounter { none, inScope, outOfScope };

// Rows default to the right tenant, an in-scope patient and encounter, treatment purpose and no
// grant, and each row overrides only what it tests. The context window is half-open: 0 and 3599
// pass, while 3600 and -1 are expired. Tenant is checked before the window, the window before the
// grant, and the patient before the encounter. With emergency purpose, a grant admits an
// out-of-scope patient or encounter only within [100, 200). A grant that has not yet started
// refuses even an in-scope read, while an ended grant leaves in-scope reads allowed.
TEST(ClinicalAccessContext, AuthorizeDecidesInItsSixStepsInOrder) {
  const fixtures::World world;
  // Default-constructed identifiers are fresh random ones, so they differ from the fixture's
  // patient and encounter.
  const PatientID stranger;
  const EncounterID otherEncounter;
  struct Case {
    const char* name;
    std::int64_t when;
    bool sameTenant = true;
    bool patientInScope = true;
    Encounter encounter = Encounter::inScope;
    bool anyEncounter = false;  // empty encounter scope
    bool noPatients = false;    // empty patient scope
    ClinicalPurposeOfUse purpose = ClinicalPurposeOfUse::treatment;
    // Start and end of a break-glass grant. It is built in the loop so that rows can leave it out.
    std::optional<std::pair<std::int64_t, std::int64_t>> breakGlass = std::nullopt;
    std::optional<ClinicalRecordError> error = std::nullopt;
  };
  using P = ClinicalPurposeOfUse;
  using E = ClinicalRecordError;
  // Shared grant window: 150 falls inside it, 100 is its first instant, 200 and 250 are past its
  // end, and 50 is before it.
  const std::pair<std::int64_t, std::int64_t> openGlass{100, 200};
  const Case cases[] = {
      {.name = "in scope at the window start", .when = 0},
      {.name = "last instant before expiry", .when = 3599},
      {.name = "at expiry", .when = 3600, .error = E::accessExpired()},
      {.name = "before the window", .when = -1, .error = E::accessExpired()},
      {.name = "tenant first", .when = 9999, .sameTenant = false, .error = E::tenantMismatch()},
      {.name = "no patient in scope", .when = 10, .noPatients = true, .error = E::unauthorized()},
      {.name = "patient out of scope", .when = 10, .patientInScope = false, .error = E::unauthorized()},
      {.name = "emergency with open glass",
       .when = 150,
       .patientInScope = false,
       .purpose = P::emergency,
       .breakGlass = openGlass},
      {.name = "emergency at glass start",
       .when = 100,
       .patientInScope = false,
       .purpose = P::emergency,
       .breakGlass = openGlass},
      {.name = "emergency at glass end",
       .when = 200,
       .patientInScope = false,
       .purpose = P::emergency,
       .breakGlass = openGlass,
       .error = E::unauthorized()},
      {.name = "emergency without glass",
       .when = 150,
       .patientInScope = false,
       .purpose = P::emergency,
       .error = E::unauthorized()},
      {.name = "treatment does not widen",
       .when = 150,
       .patientInScope = false,
       .breakGlass = openGlass,
       .error = E::unauthorized()},
      {.name = "glass not yet started, in scope", .when = 50, .breakGlass = openGlass, .error = E::unauthorized()},
      {.name = "glass not yet started, emergency",
       .when = 50,
       .purpose = P::emergency,
       .breakGlass = openGlass,
       .error = E::unauthorized()},
      {.name = "glass ended, in scope", .when = 500, .breakGlass = openGlass},
      {.name = "expired before glass check",
       .when = 3600,
       .breakGlass = std::pair{4000, 5000},
       .error = E::accessExpired()},
      {.name = "any encounter", .when = 10, .encounter = Encounter::outOfScope, .anyEncounter = true},
      {.name = "no encounter given", .when = 10, .encounter = Encounter::none},
      {.name = "encounter out of scope",
       .when = 10,
       .encounter = Encounter::outOfScope,
       .error = E::encounterOutOfScope()},
      {.name = "encounter out of scope, emergency",
       .when = 150,
       .encounter = Encounter::outOfScope,
       .purpose = P::emergency,
       .breakGlass = openGlass},
      {.name = "encounter out of scope, glass ended",
       .when = 250,
       .encounter = Encounter::outOfScope,
       .purpose = P::emergency,
       .breakGlass = openGlass,
       .error = E::encounterOutOfScope()},
      {.name = "patient before encounter",
       .when = 10,
       .patientInScope = false,
       .encounter = Encounter::outOfScope,
       .error = E::unauthorized()},
  };
  for (const auto& c : cases) {
    ClinicalAccessContext context = world.context();
    context.purpose = c.purpose;
    // From the rows, an empty encounter scope allows any encounter, while an empty patient scope
    // allows no patient.
    if (c.anyEncounter) context.encounterScope.clear();
    if (c.noPatients) context.patientScope.clear();
    if (c.breakGlass) {
      context.breakGlass =
          *ClinicalBreakGlass::make("parada cardiorrespiratória", at(c.breakGlass->first), at(c.breakGlass->second));
    }
    std::optional<EncounterID> encounter;
    if (c.encounter == Encounter::inScope) encounter = world.encounter;
    if (c.encounter == Encounter::outOfScope) encounter = otherEncounter;
    // A default TenantID is a fresh random one, so it differs from the context's tenant.
    const auto decision = context.authorize(c.sameTenant ? world.tenant : TenantID(),
                                            c.patientInScope ? world.patient : stranger, encounter, at(c.when));
    if (c.error) {
      EXPECT_EQ(decision, std::unexpected(*c.error)) << c.name;
    } else {
      // The streamed message is only evaluated when the expectation fails, so error() is only read
      // on a refusal.
      EXPECT_TRUE(decision.has_value()) << c.name << ": " << decision.error().description();
    }
  }
}

// Uses the extreme instants: with the widest possible window, the minimum instant is inside and
// the maximum is refused as expired, because the window excludes its end.
TEST(ClinicalAccessContext, AuthorizeAtTheEdgesOfTime) {
  const fixtures::World world;
  ClinicalAccessContext context = world.context();
  context.authenticatedAt = ClinicalTimestamp::min();
  context.expiresAt = ClinicalTimestamp::max();
  EXPECT_TRUE(context.authorize(world.tenant, world.patient, std::nullopt, ClinicalTimestamp::min()).has_value());
  EXPECT_EQ(context.authorize(world.tenant, world.patient, std::nullopt, ClinicalTimestamp::max()),
            std::unexpected(ClinicalRecordError::accessExpired()));
  // A grant whose start equals its end, here both at the maximum instant, has an empty window and
  // is refused.
  EXPECT_FALSE(
      ClinicalBreakGlass::make("parada cardiorrespiratória", ClinicalTimestamp::max(), ClinicalTimestamp::max())
          .has_value());
}

}  // namespace
}  // namespace kv
