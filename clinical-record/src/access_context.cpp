/*
 * Builds validated break-glass grants and access contexts, then decides whether a context may
 * reach a tenant's patient and encounter at a given instant. The make functions trim or cut text
 * and return an error instead of a partial value. authorize runs its checks in a fixed order and
 * returns the first failure, so a wrong tenant reports tenantMismatch even when the context has
 * also expired.
 */
#include "kv/clinical-record/access_context.hpp"

#include "character_limits.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

constexpr std::size_t kMinimumReasonLength = 10;
constexpr std::size_t kMaximumReasonLength = 1000;
constexpr std::size_t kMaximumDeviceIDLength = 240;

}  // namespace

ClinicalRecordResult<ClinicalBreakGlass> ClinicalBreakGlass::make(std::string_view reason,
                                                                  ClinicalTimestamp authorizedAt,
                                                                  ClinicalTimestamp expiresAt) {
  const std::string_view trimmed = text::trimWhitespaceAndNewlines(reason);
  const std::string_view kept = detail::firstCharacters(trimmed, kMaximumReasonLength);
  // The ten-character minimum is counted in grapheme clusters on the trimmed, cut reason. An
  // expiry equal to the authorization instant is an empty window and also reports missingReason.
  if (text::graphemeCount(kept) < kMinimumReasonLength || expiresAt <= authorizedAt) {
    return std::unexpected(ClinicalRecordError::missingReason());
  }
  return ClinicalBreakGlass{std::string(kept), authorizedAt, expiresAt};
}

ClinicalRecordResult<ClinicalAccessContext> ClinicalAccessContext::make(ClinicalAccessContext proposed) {
  if (proposed.roles.empty() || proposed.expiresAt <= proposed.authenticatedAt ||
      text::trimWhitespaceAndNewlines(proposed.deviceID).empty()) {
    return std::unexpected(ClinicalRecordError::unauthorized());
  }
  const std::string_view device = detail::firstCharacters(proposed.deviceID, kMaximumDeviceIDLength);
  if (device.size() != proposed.deviceID.size()) proposed.deviceID = std::string(device);
  return proposed;
}

ClinicalRecordResult<void> ClinicalAccessContext::authorize(const TenantID& tenant, const PatientID& patientID,
                                                            const std::optional<EncounterID>& encounterID,
                                                            ClinicalTimestamp at) const {
  if (tenantID != tenant) return std::unexpected(ClinicalRecordError::tenantMismatch());
  // The window is half-open: at equal to authenticatedAt passes, and at equal to expiresAt is
  // refused.
  if (!(authenticatedAt <= at && at < expiresAt)) return std::unexpected(ClinicalRecordError::accessExpired());
  if (breakGlass && at < breakGlass->authorizedAt) return std::unexpected(ClinicalRecordError::unauthorized());
  // The break-glass end matters only for reaching beyond the scopes.
  const bool emergencyOverride =
      purpose == ClinicalPurposeOfUse::emergency && breakGlass.has_value() && at < breakGlass->expiresAt;
  if (!patientScope.contains(patientID) && !emergencyOverride) {
    return std::unexpected(ClinicalRecordError::unauthorized());
  }
  // An empty encounter scope or an absent encounter places no limit on the encounter.
  if (encounterID && !encounterScope.empty() && !encounterScope.contains(*encounterID) && !emergencyOverride) {
    return std::unexpected(ClinicalRecordError::encounterOutOfScope());
  }
  return {};
}

}  // namespace kv
