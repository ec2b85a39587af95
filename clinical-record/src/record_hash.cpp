/*
 * Computes std::size_t hashes of the clinical record types by feeding each field, in a fixed
 * order, through one order-sensitive combiner. An optional adds a presence flag before its value,
 * and a range adds its size before its elements. Timestamps hash by their tick count since the
 * epoch. Nested record types, such as breakGlass or provenance inside a larger value, go through
 * std::hash<T>, so each needs a std::hash specialisation.
 */
#include "kv/clinical-record/record_hash.hpp"

#include <string>

namespace kv {

namespace {

// Boost's combine: order-sensitive, so swapped fields hash differently.
class Hasher {
 public:
  template <class T>
  Hasher& operator<<(const T& value) {
    // Unsigned arithmetic wraps, so mixing large seeds and shifts never overflows into undefined
    // behaviour.
    seed_ ^= std::hash<T>{}(value) + 0x9E3779B97F4A7C15ULL + (seed_ << 6) + (seed_ >> 2);
    return *this;
  }
  // Equal instants have equal tick counts and so hash alike.
  Hasher& operator<<(ClinicalTimestamp instant) { return *this << instant.time_since_epoch().count(); }
  // The presence flag goes first, so an empty optional and one holding a value differ even when
  // that value's own hash matches the flag's.
  template <class T>
  Hasher& operator<<(const std::optional<T>& value) {
    *this << value.has_value();
    if (value) *this << *value;
    return *this;
  }
  // Writing the size first keeps neighbouring ranges apart: patientScope [a] followed by
  // encounterScope [] hashes differently from [] followed by [a].
  template <class Range>
  Hasher& range(const Range& values) {
    *this << values.size();
    for (const auto& value : values) *this << value;
    return *this;
  }
  std::size_t value() const { return seed_; }

 private:
  std::size_t seed_ = 0;
};

}  // namespace

std::size_t hashValue(const ClinicalBreakGlass& breakGlass) {
  return (Hasher() << breakGlass.reason << breakGlass.authorizedAt << breakGlass.expiresAt).value();
}

// The field order here is part of the result, so reordering these lines changes every context
// hash.
std::size_t hashValue(const ClinicalAccessContext& context) {
  Hasher hasher;
  hasher << context.tenantID << context.actorID << context.organizationID;
  hasher.range(context.roles) << context.purpose;
  hasher.range(context.patientScope).range(context.encounterScope);
  hasher << context.authenticatedAt << context.expiresAt << context.deviceID << context.breakGlass;
  return hasher.value();
}

std::size_t hashValue(const ClinicalAttestation& attestation) {
  return (Hasher() << attestation.practitionerID << attestation.role << attestation.statement << attestation.attestedAt)
      .value();
}

std::size_t hashValue(const ClinicalProvenance& provenance) {
  Hasher hasher;
  hasher << provenance.sourceSystem << provenance.capturedAt << provenance.method << provenance.coverage;
  return hasher.range(provenance.limitations).value();
}

std::size_t hashValue(const ClinicalResourcePayload& payload) {
  return (Hasher() << payload.kind << payload.text).value();
}

// Reviewers and attestations are hashed as ranges with their sizes, so moving an ID from one list
// to the other changes the hash.
std::size_t hashValue(const ClinicalResourceVersion& version) {
  Hasher hasher;
  hasher << version.resourceID() << version.tenantID() << version.patientID() << version.encounterID()
         << version.version() << version.previousVersion() << version.status() << version.authorID();
  hasher.range(version.reviewerIDs()).range(version.attestations());
  hasher << version.recordedAt() << version.reason() << version.provenance() << version.payload();
  return hasher.value();
}

}  // namespace kv
