/*
 * Errors can only be built through the static factories, because the constructor is private. Each
 * factory fixes the Kind, and only versionConflict sets the two versions; every other case leaves
 * both at zero. EnumTraits maps each Kind to its spelled name, and ClinicalRecordResult pairs a
 * success value with this error through std::expected. Everything except description is constexpr,
 * so errors can be made and compared in constant expressions.
 */
#pragma once
// The one error type of the clinical record. Only versionConflict carries a
// payload; no case carries message text: callers word it themselves.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "kv/core/enum.hpp"

namespace kv {

class ClinicalRecordError {
 public:
  // EnumTraits below lists each case once with its spelled name, in this same order.
  enum class Kind {
    versionConflict,
    invalidIdentifier,
    invalidResource,
    invalidTransition,
    signedResourceIsImmutable,
    duplicateIdempotencyKey,
    unauthorized,
    accessExpired,
    tenantMismatch,
    encounterOutOfScope,
    missingReason,
    missingAttestation,
    // Only a persistent store would raise these three.
    notFound,
    integrityFailure,
    storageUnavailable,
  };

  // The arguments are the expected version first, then the actual one: versionConflict(1, 0) gives
  // expectedVersion 1 and actualVersion 0, described as "versionConflict(expected: 1, actual: 0)".
  static constexpr ClinicalRecordError versionConflict(std::int64_t expected, std::int64_t actual) {
    return ClinicalRecordError(Kind::versionConflict, expected, actual);
  }
  // This factory and the ones that follow take no argument, so the constructor's defaults leave
  // both versions at 0.
  static constexpr ClinicalRecordError invalidIdentifier() { return ClinicalRecordError(Kind::invalidIdentifier); }
  static constexpr ClinicalRecordError invalidResource() { return ClinicalRecordError(Kind::invalidResource); }
  static constexpr ClinicalRecordError invalidTransition() { return ClinicalRecordError(Kind::invalidTransition); }
  static constexpr ClinicalRecordError signedResourceIsImmutable() {
    return ClinicalRecordError(Kind::signedResourceIsImmutable);
  }
  static constexpr ClinicalRecordError duplicateIdempotencyKey() {
    return ClinicalRecordError(Kind::duplicateIdempotencyKey);
  }
  static constexpr ClinicalRecordError unauthorized() { return ClinicalRecordError(Kind::unauthorized); }
  static constexpr ClinicalRecordError accessExpired() { return ClinicalRecordError(Kind::accessExpired); }
  static constexpr ClinicalRecordError tenantMismatch() { return ClinicalRecordError(Kind::tenantMismatch); }
  static constexpr ClinicalRecordError encounterOutOfScope() { return ClinicalRecordError(Kind::encounterOutOfScope); }
  static constexpr ClinicalRecordError missingReason() { return ClinicalRecordError(Kind::missingReason); }
  static constexpr ClinicalRecordError missingAttestation() { return ClinicalRecordError(Kind::missingAttestation); }
  static constexpr ClinicalRecordError notFound() { return ClinicalRecordError(Kind::notFound); }
  static constexpr ClinicalRecordError integrityFailure() { return ClinicalRecordError(Kind::integrityFailure); }
  static constexpr ClinicalRecordError storageUnavailable() { return ClinicalRecordError(Kind::storageUnavailable); }

  // With no message text carried, callers branch on this Kind and word any message themselves.
  constexpr Kind kind() const noexcept { return kind_; }
  // The versions of a versionConflict (0 for every other case).
  constexpr std::int64_t expectedVersion() const noexcept { return expected_; }
  constexpr std::int64_t actualVersion() const noexcept { return actual_; }

  // The case as code would spell it: "unauthorized",
  // "versionConflict(expected: 1, actual: 0)". For diagnostics, not for screens.
  std::string description() const;

  // The defaulted comparison checks kind_, expected_ and actual_, so versionConflict(1, 0) and
  // versionConflict(2, 0) are unequal, while two unauthorized errors are always equal.
  constexpr bool operator==(const ClinicalRecordError&) const = default;

 private:
  // Kept private so that a non-conflict case cannot be made carrying nonzero versions.
  constexpr explicit ClinicalRecordError(Kind kind, std::int64_t expected = 0, std::int64_t actual = 0)
      : kind_(kind), expected_(expected), actual_(actual) {}

  Kind kind_;
  std::int64_t expected_;
  std::int64_t actual_;
};

template <>
struct EnumTraits<ClinicalRecordError::Kind> {
  using K = ClinicalRecordError::Kind;
  // Each spelling is the enumerator's own name, the same text description uses for cases that
  // carry no payload.
  static constexpr std::array entries = {
      std::pair{K::versionConflict, std::string_view{"versionConflict"}},
      std::pair{K::invalidIdentifier, std::string_view{"invalidIdentifier"}},
      std::pair{K::invalidResource, std::string_view{"invalidResource"}},
      std::pair{K::invalidTransition, std::string_view{"invalidTransition"}},
      std::pair{K::signedResourceIsImmutable, std::string_view{"signedResourceIsImmutable"}},
      std::pair{K::duplicateIdempotencyKey, std::string_view{"duplicateIdempotencyKey"}},
      std::pair{K::unauthorized, std::string_view{"unauthorized"}},
      std::pair{K::accessExpired, std::string_view{"accessExpired"}},
      std::pair{K::tenantMismatch, std::string_view{"tenantMismatch"}},
      std::pair{K::encounterOutOfScope, std::string_view{"encounterOutOfScope"}},
      std::pair{K::missingReason, std::string_view{"missingReason"}},
      std::pair{K::missingAttestation, std::string_view{"missingAttestation"}},
      std::pair{K::notFound, std::string_view{"notFound"}},
      std::pair{K::integrityFailure, std::string_view{"integrityFailure"}},
      std::pair{K::storageUnavailable, std::string_view{"storageUnavailable"}},
  };
};

// ClinicalRecordResult<void> carries nothing on success, only an error on failure, as authorize in
// the access context returns.
template <class T>
using ClinicalRecordResult = std::expected<T, ClinicalRecordError>;

}  // namespace kv
