/*
 * Keeps resource versions, an idempotency index and a chained audit log in memory, guarded by one
 * mutex. append authorises the write, replays or refuses a reused idempotency key, checks the
 * version number and lifecycle step against the latest stored version, and only then stores the
 * version and an audit event linked to the previous event's hash. latest and history authorise
 * against the newest stored version and return copies. Time comes from an injected clock, which
 * defaults to the system clock.
 */
#include "kv/clinical-record/repository.hpp"

#include <algorithm>
#include <utility>

#include "kv/core/uuid.hpp"

namespace kv {

ClinicalTimestamp SystemClinicalClock::now() const {
  // Casts the system time to nanosecond ticks, the precision ClinicalTimestamp holds.
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

// Out-of-range limits are clamped, not refused: a limit below minimumLimit becomes minimumLimit,
// and one above maximumLimit becomes maximumLimit.
ClinicalRecordQuery::ClinicalRecordQuery(PatientID patientID, std::set<ClinicalResourceKind> kinds, std::int64_t limit)
    : patientID(patientID), kinds(std::move(kinds)), limit(std::clamp(limit, minimumLimit, maximumLimit)) {}

// A null clock falls back to the system clock, so clock_ is never null after construction.
InMemoryClinicalRepository::InMemoryClinicalRepository(std::shared_ptr<const ClinicalRecordClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<const SystemClinicalClock>()) {}

ClinicalRecordResult<ClinicalResourceVersion> InMemoryClinicalRepository::append(const ClinicalRecordWrite& write) {
  const std::lock_guard guard(lock_);
  // The clock is read once, under the lock, so every access check in one append uses the same
  // instant.
  return appendLocked(write, clock_->now());
}

ClinicalRecordResult<ClinicalResourceVersion> InMemoryClinicalRepository::appendLocked(const ClinicalRecordWrite& write,
                                                                                       ClinicalTimestamp now) {
  const ClinicalResourceVersion& resource = write.resource;

  // A replayed key is authorised against the stored version, so the caller must still have access
  // to what that key first wrote.
  if (const auto known = idempotency_.find(write.idempotencyKey.rawValue()); known != idempotency_.end()) {
    const ClinicalResourceVersion& stored = known->second;
    if (auto allowed = write.access.authorize(stored.tenantID(), stored.patientID(), stored.encounterID(), now);
        !allowed) {
      return std::unexpected(allowed.error());
    }
    // The first write under a key wins; status, payload and reason are not compared.
    if (stored.resourceID() == resource.resourceID() && stored.version() == resource.version() &&
        stored.patientID() == resource.patientID() && stored.tenantID() == resource.tenantID()) {
      // The replay returns the stored version, not the incoming one, and adds no audit event.
      return stored;
    }
    return std::unexpected(ClinicalRecordError::duplicateIdempotencyKey());
  }

  if (auto allowed = write.access.authorize(resource.tenantID(), resource.patientID(), resource.encounterID(), now);
      !allowed) {
    return std::unexpected(allowed.error());
  }

  const auto history = versions_.find(resource.resourceID());
  if (history == versions_.end() || history->second.empty()) {
    // With no history, an expectedVersion, if given, must be 0, and the first version must be
    // number 1 in draft.
    if (write.expectedVersion && *write.expectedVersion != 0) {
      return std::unexpected(ClinicalRecordError::versionConflict(*write.expectedVersion, 0));
    }
    if (resource.version() != 1 || resource.status() != ClinicalRecordStatus::draft) {
      return std::unexpected(ClinicalRecordError::invalidResource());
    }
  } else {
    // Later writes are checked against the newest stored version only.
    const ClinicalResourceVersion& latest = history->second.back();
    if (write.expectedVersion && *write.expectedVersion != latest.version()) {
      return std::unexpected(ClinicalRecordError::versionConflict(*write.expectedVersion, latest.version()));
    }
    // A later version may not move the resource to another patient or tenant.
    if (resource.patientID() != latest.patientID() || resource.tenantID() != latest.tenantID()) {
      return std::unexpected(ClinicalRecordError::invalidResource());
    }
    // Stored numbers run 1, 2, 3…, so the successor of the latest never overflows.
    if (resource.version() != latest.version() + 1) {
      // The conflict reports the required successor first, then the number given: with latest 3
      // and incoming 5 it is versionConflict(4, 5).
      return std::unexpected(ClinicalRecordError::versionConflict(latest.version() + 1, resource.version()));
    }
    if (!ClinicalRecordLifecycle::allows(latest.status(), resource.status())) {
      return std::unexpected(ClinicalRecordError::invalidTransition());
    }
  }

  // Everything that can fail short of memory exhaustion happens before the
  // first store, so a refused or failed write leaves no trace.
  std::optional<std::string> previousHash;
  // The first event has no previous hash; each later one links to the last event's hash.
  if (!audit_.empty()) previousHash = audit_.back().hash;
  AuditEvent event =
      AuditLog::make(uuid::randomLower(), ClinicalTime::secondsSince1970(now),
                     "prontuario." + std::string(rawValue(resource.status())), resource.resourceID().description(),
                     resource.tenantID().description(), std::move(previousHash));
  // All three stores are written together, after every check has passed. idempotency_ keeps the
  // whole version so that a replay can return it.
  versions_[resource.resourceID()].push_back(resource);
  idempotency_.emplace(write.idempotencyKey.rawValue(), resource);
  audit_.push_back(std::move(event));
  return resource;
}

ClinicalRecordResult<std::optional<ClinicalResourceVersion>> InMemoryClinicalRepository::latest(
    const ClinicalResourceID& resourceID, const ClinicalAccessContext& access) {
  const std::lock_guard guard(lock_);
  const auto history = versions_.find(resourceID);
  // An unknown or empty history is an empty result, returned before any access check.
  if (history == versions_.end() || history->second.empty()) return std::optional<ClinicalResourceVersion>{};
  const ClinicalResourceVersion& last = history->second.back();
  // Access is judged by the newest version's tenant, patient and encounter.
  if (auto allowed = access.authorize(last.tenantID(), last.patientID(), last.encounterID(), clock_->now()); !allowed) {
    return std::unexpected(allowed.error());
  }
  return std::optional<ClinicalResourceVersion>{last};
}

ClinicalRecordResult<std::vector<ClinicalResourceVersion>> InMemoryClinicalRepository::history(
    const ClinicalResourceID& resourceID, const ClinicalAccessContext& access) {
  const std::lock_guard guard(lock_);
  const auto found = versions_.find(resourceID);
  if (found == versions_.end() || found->second.empty()) return std::vector<ClinicalResourceVersion>{};
  const ClinicalResourceVersion& last = found->second.back();
  if (auto allowed = access.authorize(last.tenantID(), last.patientID(), last.encounterID(), clock_->now()); !allowed) {
    return std::unexpected(allowed.error());
  }
  // The whole history is returned under the one check made against the newest version.
  return found->second;
}

std::vector<AuditEvent> InMemoryClinicalRepository::auditTrail() {
  const std::lock_guard guard(lock_);
  // Returns a copy taken under the lock, so callers never see the log while it is being appended
  // to.
  return audit_;
}

}  // namespace kv
