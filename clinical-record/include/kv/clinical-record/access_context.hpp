#pragma once
// On whose authority, for what purpose, inside which window and which patient
// and encounter scope a record is read or written. authorize is the single
// access check of the record model; an emergency break-glass override, itself
// time-boxed, reaches beyond the scope.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "kv/clinical-record/clinical_time.hpp"
#include "kv/clinical-record/identifiers.hpp"
#include "kv/clinical-record/record_error.hpp"
#include "kv/core/enum.hpp"

namespace kv {

// Only emergency changes a decision; the others are carried with the context.
enum class ClinicalPurposeOfUse { treatment, careCoordination, operations, audit, emergency };

template <>
struct EnumTraits<ClinicalPurposeOfUse> {
  static constexpr std::array entries = {
      std::pair{ClinicalPurposeOfUse::treatment, std::string_view{"treatment"}},
      std::pair{ClinicalPurposeOfUse::careCoordination, std::string_view{"careCoordination"}},
      std::pair{ClinicalPurposeOfUse::operations, std::string_view{"operations"}},
      std::pair{ClinicalPurposeOfUse::audit, std::string_view{"audit"}},
      std::pair{ClinicalPurposeOfUse::emergency, std::string_view{"emergency"}},
  };
};

// Carried with the context; no decision depends on a role.
enum class ClinicalAccessRole { physician, nurse, pharmacist, alliedHealth, recordsAuditor, administrator };

template <>
struct EnumTraits<ClinicalAccessRole> {
  static constexpr std::array entries = {
      std::pair{ClinicalAccessRole::physician, std::string_view{"physician"}},
      std::pair{ClinicalAccessRole::nurse, std::string_view{"nurse"}},
      std::pair{ClinicalAccessRole::pharmacist, std::string_view{"pharmacist"}},
      std::pair{ClinicalAccessRole::alliedHealth, std::string_view{"alliedHealth"}},
      std::pair{ClinicalAccessRole::recordsAuditor, std::string_view{"recordsAuditor"}},
      std::pair{ClinicalAccessRole::administrator, std::string_view{"administrator"}},
  };
};

// Fields are writable and decoding restores them as they are; make is the
// checked way in.
struct ClinicalBreakGlass {
  std::string reason;
  ClinicalTimestamp authorizedAt{};  // inclusive
  ClinicalTimestamp expiresAt{};     // exclusive

  // The reason is trimmed and must keep at least 10 characters (the first 1000
  // are stored); the window must not be empty. Either fault: missingReason.
  [[nodiscard]] static ClinicalRecordResult<ClinicalBreakGlass> make(std::string_view reason,
                                                                     ClinicalTimestamp authorizedAt,
                                                                     ClinicalTimestamp expiresAt);

  bool operator==(const ClinicalBreakGlass&) const = default;
};

struct ClinicalAccessContext {
  TenantID tenantID;
  PractitionerID actorID;
  OrganizationID organizationID;
  std::set<ClinicalAccessRole> roles;
  ClinicalPurposeOfUse purpose = ClinicalPurposeOfUse::treatment;
  std::set<PatientID> patientScope;      // an empty scope reaches no patient
  std::set<EncounterID> encounterScope;  // an empty scope reaches any encounter
  ClinicalTimestamp authenticatedAt{};   // inclusive
  ClinicalTimestamp expiresAt{};         // exclusive
  std::string deviceID;
  std::optional<ClinicalBreakGlass> breakGlass;

  // The proposed fields, checked: at least one role, a non-empty window and a
  // device id that is not blank, else unauthorized. The device id is kept as
  // given, cut to its first 240 characters; the break-glass window is not
  // compared with the access window.
  [[nodiscard]] static ClinicalRecordResult<ClinicalAccessContext> make(ClinicalAccessContext proposed);

  // Tenant, access window, break-glass start, patient scope, encounter scope:
  // the first failing step decides the error. Outside the scopes, access is
  // allowed only for an emergency with a break-glass record still open at `at`.
  [[nodiscard]] ClinicalRecordResult<void> authorize(const TenantID& tenantID, const PatientID& patientID,
                                                     const std::optional<EncounterID>& encounterID,
                                                     ClinicalTimestamp at) const;

  bool operator==(const ClinicalAccessContext&) const = default;
};

}  // namespace kv
