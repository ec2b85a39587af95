#pragma once
// Where resource versions are stored. Every write is checked against its
// access context, the optimistic version number and the status lifecycle, is
// idempotent under a caller-chosen key and is recorded in a hash-chained audit
// trail; every read of a stored version is checked against the context.
//
// The operations are asynchronous in nature (a caller may have to wait for the
// repository); their C++ form is a synchronous, thread-safe call: each one
// holds the repository's single lock from its first check to its last store,
// so calls from any thread run one at a time, in the order they are admitted,
// and return copies.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kv/clinical-record/access_context.hpp"
#include "kv/clinical-record/clinical_time.hpp"
#include "kv/clinical-record/identifiers.hpp"
#include "kv/clinical-record/record_error.hpp"
#include "kv/clinical-record/resource_version.hpp"
#include "kv/core/audit_log.hpp"

namespace kv {

// The repository's time source. Implementations must be safe to call from any
// thread.
class ClinicalRecordClock {
 public:
  virtual ~ClinicalRecordClock() = default;
  virtual ClinicalTimestamp now() const = 0;
};

struct SystemClinicalClock final : ClinicalRecordClock {
  ClinicalTimestamp now() const override;
};

// Answers the instant it was given until it is set again: reproducible times
// for tests and examples.
class FixedClinicalClock final : public ClinicalRecordClock {
 public:
  explicit FixedClinicalClock(ClinicalTimestamp instant) : instant_(instant) {}
  ClinicalTimestamp now() const override { return instant_.load(); }
  void set(ClinicalTimestamp instant) { instant_.store(instant); }

 private:
  std::atomic<ClinicalTimestamp> instant_;
};

struct ClinicalRecordWrite {
  ClinicalResourceVersion resource;
  std::optional<std::int64_t> expectedVersion;  // the latest version the caller believes in; absent: no check
  IdempotencyKey idempotencyKey;
  ClinicalAccessContext access;
};

struct ClinicalRecordQuery {
  static constexpr std::int64_t minimumLimit = 1;
  static constexpr std::int64_t maximumLimit = 200;

  PatientID patientID;
  std::set<ClinicalResourceKind> kinds;
  std::int64_t limit = maximumLimit;

  // The limit is clamped into 1…200.
  ClinicalRecordQuery(PatientID patientID, std::set<ClinicalResourceKind> kinds, std::int64_t limit);

  bool operator==(const ClinicalRecordQuery&) const = default;
};

class ClinicalRecordRepository {
 public:
  virtual ~ClinicalRecordRepository() = default;

  // The stored version (or the one a repeated key stored first).
  [[nodiscard]] virtual ClinicalRecordResult<ClinicalResourceVersion> append(const ClinicalRecordWrite& write) = 0;
  // None for an unknown resource, without an access check.
  [[nodiscard]] virtual ClinicalRecordResult<std::optional<ClinicalResourceVersion>> latest(
      const ClinicalResourceID& resourceID, const ClinicalAccessContext& access) = 0;
  // Oldest first; empty for an unknown resource, without an access check.
  [[nodiscard]] virtual ClinicalRecordResult<std::vector<ClinicalResourceVersion>> history(
      const ClinicalResourceID& resourceID, const ClinicalAccessContext& access) = 0;
  virtual std::vector<AuditEvent> auditTrail() = 0;
};

// Everything in memory, lost with the object. Entries are only ever added.
class InMemoryClinicalRepository final : public ClinicalRecordRepository {
 public:
  // A null clock reads the system time.
  explicit InMemoryClinicalRepository(std::shared_ptr<const ClinicalRecordClock> clock);
  InMemoryClinicalRepository(const InMemoryClinicalRepository&) = delete;
  InMemoryClinicalRepository& operator=(const InMemoryClinicalRepository&) = delete;

  // In order: a known key is replayed (after an access check against the
  // version it stored) or refused; then access, the first-version rules or the
  // optimistic version check, the patient and tenant, the next number and the
  // lifecycle move. Every check precedes the first store, so a refused write
  // changes nothing. The clock is read once.
  [[nodiscard]] ClinicalRecordResult<ClinicalResourceVersion> append(const ClinicalRecordWrite& write) override;
  // Only the latest version is checked against the context.
  [[nodiscard]] ClinicalRecordResult<std::optional<ClinicalResourceVersion>> latest(
      const ClinicalResourceID& resourceID, const ClinicalAccessContext& access) override;
  [[nodiscard]] ClinicalRecordResult<std::vector<ClinicalResourceVersion>> history(
      const ClinicalResourceID& resourceID, const ClinicalAccessContext& access) override;
  std::vector<AuditEvent> auditTrail() override;

 private:
  [[nodiscard]] ClinicalRecordResult<ClinicalResourceVersion> appendLocked(const ClinicalRecordWrite& write,
                                                                           ClinicalTimestamp now);

  std::mutex lock_;
  // Versions are immutable and share their fields, so the history, the key
  // index and every result hold the same stored content.
  std::unordered_map<ClinicalResourceID, std::vector<ClinicalResourceVersion>> versions_;
  std::unordered_map<std::string, ClinicalResourceVersion> idempotency_;
  std::vector<AuditEvent> audit_;
  std::shared_ptr<const ClinicalRecordClock> clock_;
};

}  // namespace kv
