#pragma once
// Versioned clinical resources. A note or an observation is never edited in
// place: each change is a new immutable version carrying the whole content, a
// number one higher than its predecessor, a lifecycle status, who made,
// reviewed and attested it, why it changed and where its content came from.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kv/clinical-record/clinical_time.hpp"
#include "kv/clinical-record/identifiers.hpp"
#include "kv/clinical-record/record_error.hpp"
#include "kv/core/enum.hpp"

namespace kv {

enum class ClinicalRecordStatus { draft, reviewed, signed_, amended, corrected };

template <>
struct EnumTraits<ClinicalRecordStatus> {
  static constexpr std::array entries = {
      std::pair{ClinicalRecordStatus::draft, std::string_view{"draft"}},
      std::pair{ClinicalRecordStatus::reviewed, std::string_view{"reviewed"}},
      std::pair{ClinicalRecordStatus::signed_, std::string_view{"signed"}},
      std::pair{ClinicalRecordStatus::amended, std::string_view{"amended"}},
      std::pair{ClinicalRecordStatus::corrected, std::string_view{"corrected"}},
  };
};

namespace ClinicalRecordLifecycle {

// draft → reviewed → signed → amended or corrected → signed. Nothing else, not
// even staying in the same status.
constexpr bool allows(ClinicalRecordStatus from, ClinicalRecordStatus to) {
  using S = ClinicalRecordStatus;
  switch (from) {
    case S::draft: return to == S::reviewed;
    case S::reviewed:
    case S::amended:
    case S::corrected: return to == S::signed_;
    case S::signed_: return to == S::amended || to == S::corrected;
  }
  return false;
}

}  // namespace ClinicalRecordLifecycle

struct ClinicalAttestation {
  PractitionerID practitionerID;
  std::string role;
  std::string statement;
  ClinicalTimestamp attestedAt{};

  // Role and statement are trimmed and must not be empty (missingAttestation);
  // the first 120 characters of the role and 2000 of the statement are kept.
  [[nodiscard]] static ClinicalRecordResult<ClinicalAttestation> make(PractitionerID practitionerID,
                                                                      std::string_view role, std::string_view statement,
                                                                      ClinicalTimestamp attestedAt);

  bool operator==(const ClinicalAttestation&) const = default;
};

struct ClinicalProvenance {
  enum class CaptureMethod { manual, confirmedImport, device, externalDocument };

  std::string sourceSystem;
  ClinicalTimestamp capturedAt{};
  CaptureMethod method = CaptureMethod::manual;
  std::string coverage;
  std::vector<std::string> limitations;

  // Nothing is trimmed: the source system is cut to 240 characters, the
  // coverage to 4000 and each limitation to 1000.
  static ClinicalProvenance make(std::string_view sourceSystem, ClinicalTimestamp capturedAt, CaptureMethod method,
                                 std::string_view coverage, const std::vector<std::string>& limitations);

  bool operator==(const ClinicalProvenance&) const = default;
};

template <>
struct EnumTraits<ClinicalProvenance::CaptureMethod> {
  using M = ClinicalProvenance::CaptureMethod;
  static constexpr std::array entries = {
      std::pair{M::manual, std::string_view{"manual"}},
      std::pair{M::confirmedImport, std::string_view{"confirmedImport"}},
      std::pair{M::device, std::string_view{"device"}},
      std::pair{M::externalDocument, std::string_view{"externalDocument"}},
  };
};

enum class ClinicalResourceKind { note, observation };

template <>
struct EnumTraits<ClinicalResourceKind> {
  static constexpr std::array entries = {
      std::pair{ClinicalResourceKind::note, std::string_view{"note"}},
      std::pair{ClinicalResourceKind::observation, std::string_view{"observation"}},
  };
};

struct ClinicalResourcePayload {
  ClinicalResourceKind kind = ClinicalResourceKind::note;
  std::string text;

  // The text is kept untrimmed, cut to its first 20000 characters.
  static ClinicalResourcePayload make(ClinicalResourceKind kind, std::string_view text);

  bool operator==(const ClinicalResourcePayload&) const = default;
};

// Read-only once built. make checks the fields; decoding restores them as they
// are (see record_json.hpp). Copies share the immutable fields, so handing a
// version out (every read of the repository returns copies) costs no deep copy.
class ClinicalResourceVersion {
 public:
  struct Fields {
    ClinicalResourceID resourceID;
    TenantID tenantID;
    PatientID patientID;
    std::optional<EncounterID> encounterID;
    std::int64_t version = 1;
    std::optional<std::int64_t> previousVersion;
    ClinicalRecordStatus status = ClinicalRecordStatus::draft;
    PractitionerID authorID;
    std::vector<PractitionerID> reviewerIDs;        // in order of first review, no repeats
    std::vector<ClinicalAttestation> attestations;  // oldest first
    ClinicalTimestamp recordedAt{};
    std::optional<std::string> reason;
    ClinicalProvenance provenance;
    ClinicalResourcePayload payload;

    bool operator==(const Fields&) const = default;
  };

  // In order: version below 1 or a previous version other than version − 1
  // (invalidResource); amended or corrected without a non-blank reason
  // (missingReason); signed without attestations (missingAttestation).
  [[nodiscard]] static ClinicalRecordResult<ClinicalResourceVersion> make(Fields fields);

  // Restores decoded fields without any check: a stored form reads back as it
  // was written.
  static ClinicalResourceVersion unchecked(Fields fields) { return ClinicalResourceVersion(std::move(fields)); }

  // Only copies: a moved-from version would have no fields to show.
  ClinicalResourceVersion(const ClinicalResourceVersion&) = default;
  ClinicalResourceVersion& operator=(const ClinicalResourceVersion&) = default;

  const Fields& fields() const noexcept { return *fields_; }
  const ClinicalResourceID& resourceID() const noexcept { return fields_->resourceID; }
  const TenantID& tenantID() const noexcept { return fields_->tenantID; }
  const PatientID& patientID() const noexcept { return fields_->patientID; }
  const std::optional<EncounterID>& encounterID() const noexcept { return fields_->encounterID; }
  std::int64_t version() const noexcept { return fields_->version; }
  const std::optional<std::int64_t>& previousVersion() const noexcept { return fields_->previousVersion; }
  ClinicalRecordStatus status() const noexcept { return fields_->status; }
  const PractitionerID& authorID() const noexcept { return fields_->authorID; }
  const std::vector<PractitionerID>& reviewerIDs() const noexcept { return fields_->reviewerIDs; }
  const std::vector<ClinicalAttestation>& attestations() const noexcept { return fields_->attestations; }
  ClinicalTimestamp recordedAt() const noexcept { return fields_->recordedAt; }
  const std::optional<std::string>& reason() const noexcept { return fields_->reason; }
  const ClinicalProvenance& provenance() const noexcept { return fields_->provenance; }
  const ClinicalResourcePayload& payload() const noexcept { return fields_->payload; }

  // "<lower-case resource id>:<version>", e.g. "e621e1f8-c36c-495a-93fc-0c247a3e6e5f:3".
  std::string id() const;

  // The next version after a move to `to` by `actor` at `at`. The move must be
  // in the lifecycle; leaving signed needs a new payload and amending or
  // correcting a non-blank reason; a reviewer is listed once; attestations
  // accumulate and a signed version needs at least one. This version is not
  // changed.
  [[nodiscard]] ClinicalRecordResult<ClinicalResourceVersion> transitioning(
      ClinicalRecordStatus to, const PractitionerID& actor, ClinicalTimestamp at,
      std::optional<std::string_view> reason = std::nullopt,
      std::optional<ClinicalAttestation> attestation = std::nullopt,
      std::optional<ClinicalResourcePayload> payload = std::nullopt) const;

  bool operator==(const ClinicalResourceVersion& other) const {
    return fields_ == other.fields_ || *fields_ == *other.fields_;
  }

 private:
  explicit ClinicalResourceVersion(Fields fields) : fields_(std::make_shared<const Fields>(std::move(fields))) {}
  std::shared_ptr<const Fields> fields_;  // never null
};

}  // namespace kv
