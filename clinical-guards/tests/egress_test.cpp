/*
 * Pins ClinicalEgressGuard::decide as a full table: three payload kinds, four destinations, and
 * four combinations of operator presence and consent. The table shows control-only payloads always
 * allowed. A de-identified excerpt is restricted only toward an external provider. A patient
 * record may stay on the machine but is denied on any destination that leaves it, whatever the
 * presence and consent. The remaining tests pin reason texts, HTTP statuses, the required headers,
 * destination labels, and where each destination goes.
 */
#include "kv/clinical-guards/egress.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace kv {
namespace {

using V = EgressVerdict;
using P = ClinicalPayload;

// One destination of each alternative. The provider names only feed labels and equality.
const EgressDestination provider = destination::LocalProvider{"cursor"};
const EgressDestination external = destination::ExternalProvider{"nuvem"};
const EgressDestination process = destination::LocalProcess{};
const EgressDestination network = destination::LocalNetwork{};

struct EgressRow {
  ClinicalPayload payload;
  EgressDestination destination;
  // Verdicts for (present, consent) = (yes, yes), (yes, no), (no, yes), (no, no).
  std::array<V, 4> verdicts;
};

TEST(ClinicalEgressGuardTest, DecisionTable) {
  // Rows with these arrays have verdicts that do not depend on presence or consent.
  const std::array<V, 4> allowed{V::allow, V::allow, V::allow, V::allow};
  const std::array<V, 4> neverLeaves{V::denyRecordNeverLeaves, V::denyRecordNeverLeaves, V::denyRecordNeverLeaves,
                                     V::denyRecordNeverLeaves};
  // The external excerpt row shows that presence is checked before consent: when the operator is
  // absent, the verdict is denyRequiresPresence even with consent given.
  const EgressRow rows[] = {
      {P::controlOnly, provider, allowed},
      {P::controlOnly, process, allowed},
      {P::controlOnly, network, allowed},
      {P::controlOnly, external, allowed},
      {P::deidentifiedExcerpt, provider, allowed},
      {P::deidentifiedExcerpt, process, allowed},
      {P::deidentifiedExcerpt, network, allowed},
      {P::deidentifiedExcerpt,
       external,
       {V::allow, V::denyRequiresConsent, V::denyRequiresPresence, V::denyRequiresPresence}},
      {P::patientRecord, provider, allowed},
      {P::patientRecord, process, allowed},
      {P::patientRecord, network, neverLeaves},
      {P::patientRecord, external, neverLeaves},
  };
  for (const auto& row : rows) {
    // Index i here matches index i of each row's verdicts array, in the order given in EgressRow.
    const std::array<std::pair<bool, bool>, 4> presenceAndConsent{
        {{true, true}, {true, false}, {false, true}, {false, false}}};
    for (std::size_t i = 0; i < presenceAndConsent.size(); ++i) {
      const auto [present, consent] = presenceAndConsent[i];
      const EgressRequest request{row.destination, row.payload, present, consent};
      EXPECT_EQ(ClinicalEgressGuard::decide(request), row.verdicts[i])
          << rawValue(row.payload) << " to " << label(row.destination) << " present=" << present
          << " consent=" << consent;
    }
  }
}

TEST(ClinicalEgressGuardTest, VerdictReasonsAndStatuses) {
  EXPECT_EQ(reason(V::allow), "permitido");
  EXPECT_EQ(reason(V::denyRecordNeverLeaves), "prontuário não atravessa fronteira");
  EXPECT_EQ(reason(V::denyRequiresPresence), "envio externo exige presença na estação");
  EXPECT_EQ(reason(V::denyRequiresConsent), "provedor sem consentimento registrado");
  EXPECT_EQ(httpStatus(V::allow), 200);
  // Every deny verdict maps to 403, and only allow maps to 200.
  for (const auto deny : {V::denyRecordNeverLeaves, V::denyRequiresPresence, V::denyRequiresConsent}) {
    EXPECT_EQ(httpStatus(deny), 403);
  }
  EXPECT_EQ(httpStatus(ClinicalEgressGuard::decide({network, P::patientRecord, true, true})), 403);
  EXPECT_EQ(httpStatus(ClinicalEgressGuard::decide({external, P::controlOnly, false, false})), 200);
}

TEST(ClinicalEgressGuardTest, VersionAndRequiredHeaders) {
  EXPECT_EQ(ClinicalEgressGuard::version, 1);
  // Map equality requires exactly these three headers, with nothing extra.
  EXPECT_EQ(ClinicalEgressGuard::requiredHTTPHeaders(), (std::map<std::string, std::string>{
                                                            {"Referrer-Policy", "no-referrer"},
                                                            {"Cache-Control", "no-store"},
                                                            {"X-Content-Type-Options", "nosniff"},
                                                        }));
}

TEST(EgressDestinationTest, LabelsAndWhereEachOneGoes) {
  EXPECT_EQ(label(provider), "provedor local cursor");
  EXPECT_EQ(label(external), "provedor externo nuvem");
  EXPECT_EQ(label(process), "processo local");
  EXPECT_EQ(label(network), "rede local");
  // The local network leaves the machine but is not external. That is why a patient record sent
  // there is denied while an excerpt sent there is allowed.
  EXPECT_FALSE(leavesTheMachine(provider));
  EXPECT_FALSE(leavesTheMachine(process));
  EXPECT_TRUE(leavesTheMachine(network));
  EXPECT_TRUE(leavesTheMachine(external));
  EXPECT_TRUE(isExternal(external));
  EXPECT_FALSE(isExternal(network));
  // Destinations compare by both alternative and name.
  EXPECT_NE(provider, EgressDestination{destination::LocalProvider{"codex"}});
  EXPECT_NE(provider, EgressDestination{destination::ExternalProvider{"cursor"}});
}

TEST(ClinicalPayloadTest, RawValuesInOrder) {
  // allCases lists payloads in declaration order, and fromRaw rejects text with the wrong case.
  EXPECT_EQ(allCases<P>(), (std::array{P::controlOnly, P::deidentifiedExcerpt, P::patientRecord}));
  EXPECT_EQ(rawValue(P::deidentifiedExcerpt), "deidentifiedExcerpt");
  EXPECT_EQ(fromRaw<P>("patientRecord"), P::patientRecord);
  EXPECT_EQ(fromRaw<P>("patientrecord"), std::nullopt);
}

}  // namespace
}  // namespace kv
