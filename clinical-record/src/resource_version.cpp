/*
 * Builds and validates clinical resource versions and their parts. The make functions trim or cut
 * free text to fixed limits. ClinicalResourceVersion::make checks the numbering, the reason that
 * amended and corrected states need, and the attestation that signing needs. transitioning derives
 * the next version from the current one: it checks the lifecycle step, carries reviewers,
 * attestations and provenance forward, raises the number by one and links previousVersion.
 */
#include "kv/clinical-record/resource_version.hpp"

#include <algorithm>
#include <limits>

#include "character_limits.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

// Text longer than these limits is cut with detail::firstCharacters, never refused.
constexpr std::size_t kMaximumRoleLength = 120;
constexpr std::size_t kMaximumStatementLength = 2000;
constexpr std::size_t kMaximumSourceSystemLength = 240;
constexpr std::size_t kMaximumCoverageLength = 4000;
constexpr std::size_t kMaximumLimitationLength = 1000;
constexpr std::size_t kMaximumPayloadLength = 20000;

bool needsReason(ClinicalRecordStatus status) {
  return status == ClinicalRecordStatus::amended || status == ClinicalRecordStatus::corrected;
}

// An absent reason and one holding only whitespace or newlines both count as blank.
bool isBlank(const std::optional<std::string>& reason) {
  return !reason || text::trimWhitespaceAndNewlines(*reason).empty();
}

}  // namespace

// Role and statement are trimmed first. Either one empty after trimming fails as
// missingAttestation. Otherwise role is cut to 120 and statement to 2000.
ClinicalRecordResult<ClinicalAttestation> ClinicalAttestation::make(PractitionerID practitionerID,
                                                                    std::string_view role, std::string_view statement,
                                                                    ClinicalTimestamp attestedAt) {
  const std::string_view trimmedRole = text::trimWhitespaceAndNewlines(role);
  const std::string_view trimmedStatement = text::trimWhitespaceAndNewlines(statement);
  if (trimmedRole.empty() || trimmedStatement.empty()) {
    return std::unexpected(ClinicalRecordError::missingAttestation());
  }
  return ClinicalAttestation{practitionerID, std::string(detail::firstCharacters(trimmedRole, kMaximumRoleLength)),
                             std::string(detail::firstCharacters(trimmedStatement, kMaximumStatementLength)),
                             attestedAt};
}

// Never fails: each text is cut to its own limit, every limitation separately, and empty values
// are kept as given. sourceSystem and coverage are not trimmed, unlike attestation text.
ClinicalProvenance ClinicalProvenance::make(std::string_view sourceSystem, ClinicalTimestamp capturedAt,
                                            CaptureMethod method, std::string_view coverage,
                                            const std::vector<std::string>& limitations) {
  std::vector<std::string> kept;
  kept.reserve(limitations.size());
  for (const auto& limitation : limitations) {
    kept.emplace_back(detail::firstCharacters(limitation, kMaximumLimitationLength));
  }
  return ClinicalProvenance{std::string(detail::firstCharacters(sourceSystem, kMaximumSourceSystemLength)), capturedAt,
                            method, std::string(detail::firstCharacters(coverage, kMaximumCoverageLength)),
                            std::move(kept)};
}

// Cuts the payload to 20000 and never fails, so an empty payload is accepted.
ClinicalResourcePayload ClinicalResourcePayload::make(ClinicalResourceKind kind, std::string_view text) {
  return ClinicalResourcePayload{kind, std::string(detail::firstCharacters(text, kMaximumPayloadLength))};
}

ClinicalRecordResult<ClinicalResourceVersion> ClinicalResourceVersion::make(Fields fields) {
  // version < 1 is tested first, so version - 1 cannot underflow. Version 3 accepts
  // previousVersion 2 or none, while previousVersion 1 or version 0 gives invalidResource.
  if (fields.version < 1 || (fields.previousVersion && *fields.previousVersion != fields.version - 1)) {
    return std::unexpected(ClinicalRecordError::invalidResource());
  }
  // Numbering is checked before the reason, and the reason before attestation, so the first
  // failing rule decides the error.
  if (needsReason(fields.status) && isBlank(fields.reason)) {
    return std::unexpected(ClinicalRecordError::missingReason());
  }
  if (fields.status == ClinicalRecordStatus::signed_ && fields.attestations.empty()) {
    return std::unexpected(ClinicalRecordError::missingAttestation());
  }
  return ClinicalResourceVersion(std::move(fields));
}

std::string ClinicalResourceVersion::id() const {
  // The id joins the resource ID's description and the version number with a colon.
  return fields_->resourceID.description() + ":" + std::to_string(fields_->version);
}

ClinicalRecordResult<ClinicalResourceVersion> ClinicalResourceVersion::transitioning(
    ClinicalRecordStatus to, const PractitionerID& actor, ClinicalTimestamp at, std::optional<std::string_view> reason,
    std::optional<ClinicalAttestation> attestation, std::optional<ClinicalResourcePayload> payload) const {
  // The lifecycle check runs first, so a step the lifecycle refuses reports invalidTransition
  // before any other rule.
  if (!ClinicalRecordLifecycle::allows(fields_->status, to)) {
    return std::unexpected(ClinicalRecordError::invalidTransition());
  }
  // Leaving the signed state requires a new payload; without one the step is refused even when the
  // lifecycle allows it.
  if (fields_->status == ClinicalRecordStatus::signed_ && !payload) {
    return std::unexpected(ClinicalRecordError::signedResourceIsImmutable());
  }
  std::optional<std::string> trimmedReason;
  // An all-whitespace reason becomes an empty string, which fails the check below for amended and
  // corrected.
  if (reason) trimmedReason = std::string(text::trimWhitespaceAndNewlines(*reason));
  if (needsReason(to) && (!trimmedReason || trimmedReason->empty())) {
    return std::unexpected(ClinicalRecordError::missingReason());
  }
  std::vector<PractitionerID> reviewers = fields_->reviewerIDs;
  // Reviewing adds the actor only once, so the same practitioner reviewing again does not add a
  // duplicate.
  if (to == ClinicalRecordStatus::reviewed && std::find(reviewers.begin(), reviewers.end(), actor) == reviewers.end()) {
    reviewers.push_back(actor);
  }
  std::vector<ClinicalAttestation> attestations = fields_->attestations;
  if (attestation) attestations.push_back(std::move(*attestation));
  // Signing needs at least one attestation, carried from earlier versions or given now.
  if (to == ClinicalRecordStatus::signed_ && attestations.empty()) {
    return std::unexpected(ClinicalRecordError::missingAttestation());
  }
  // A decoded version may already carry the largest number; there is no next one.
  if (fields_->version == std::numeric_limits<std::int64_t>::max()) {
    return std::unexpected(ClinicalRecordError::invalidResource());
  }
  // The new version's author is the actor and recordedAt is at. The reason is this step's trimmed
  // reason and is not carried over. The payload is replaced only when one is given. The result is
  // built directly, not through make.
  return ClinicalResourceVersion(Fields{
      .resourceID = fields_->resourceID,
      .tenantID = fields_->tenantID,
      .patientID = fields_->patientID,
      .encounterID = fields_->encounterID,
      .version = fields_->version + 1,
      .previousVersion = fields_->version,
      .status = to,
      .authorID = actor,
      .reviewerIDs = std::move(reviewers),
      .attestations = std::move(attestations),
      .recordedAt = at,
      .reason = std::move(trimmedReason),
      .provenance = fields_->provenance,
      .payload = payload ? std::move(*payload) : fields_->payload,
  });
}

}  // namespace kv
