#pragma once
// Shared test values: instants in whole seconds from a fixed origin, and one
// tenant, patient, encounter and author with a context that reaches them.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "kv/clinical-record/access_context.hpp"
#include "kv/clinical-record/identifiers.hpp"
#include "kv/clinical-record/resource_version.hpp"

namespace kv {

// Readable failures in gtest output.
inline void PrintTo(const ClinicalRecordError& error, std::ostream* out) { *out << error.description(); }

}  // namespace kv

namespace kv::fixtures {

// 2025-12-06T05:46:40Z.
inline constexpr std::int64_t kOrigin = 1'765'000'000;

inline ClinicalTimestamp at(std::int64_t secondsAfterOrigin) {
  return ClinicalTimestamp{std::chrono::seconds{kOrigin + secondsAfterOrigin}};
}

inline UUID uuid(std::string_view text) { return *UUID::parse(text); }

// "prefix" followed by the number. Built by appending: GCC 12 at -O3 warns
// falsely on a literal concatenated with a temporary string.
inline std::string label(std::string_view prefix, long long number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct World {
  TenantID tenant;
  PatientID patient;
  EncounterID encounter;
  PractitionerID author;
  OrganizationID organization;

  // Valid from origin for one hour, reaching the patient and the encounter.
  ClinicalAccessContext context() const {
    return *ClinicalAccessContext::make({
        .tenantID = tenant,
        .actorID = author,
        .organizationID = organization,
        .roles = {ClinicalAccessRole::physician},
        .purpose = ClinicalPurposeOfUse::treatment,
        .patientScope = {patient},
        .encounterScope = {encounter},
        .authenticatedAt = at(0),
        .expiresAt = at(3600),
        .deviceID = "estacao-uti-3",
        .breakGlass = std::nullopt,
    });
  }

  ClinicalAttestation attestation() const {
    return *ClinicalAttestation::make(author, "médica assistente", "Revisei e confirmo.", at(10));
  }

  ClinicalResourceVersion::Fields draftFields(ClinicalResourceID resource = {}) const {
    return {
        .resourceID = resource,
        .tenantID = tenant,
        .patientID = patient,
        .encounterID = encounter,
        .version = 1,
        .previousVersion = std::nullopt,
        .status = ClinicalRecordStatus::draft,
        .authorID = author,
        .reviewerIDs = {},
        .attestations = {},
        .recordedAt = at(1),
        .reason = std::nullopt,
        .provenance = ClinicalProvenance::make("kestrova", at(1), ClinicalProvenance::CaptureMethod::manual,
                                               "evolução do dia", {"sem exame físico"}),
        .payload = ClinicalResourcePayload::make(ClinicalResourceKind::note, "Paciente sintético estável."),
    };
  }

  ClinicalResourceVersion draft(ClinicalResourceID resource = {}) const {
    return *ClinicalResourceVersion::make(draftFields(resource));
  }
};

}  // namespace kv::fixtures
