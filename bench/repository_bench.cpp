// The clinical repository's writes against the bare audit chain of the same
// events (target: repository appends/s at least half the audit log's), from
// one and two threads, and its reads: latest must cost the same whatever the
// number of versions, history grows with it. Prints medians of several rounds;
// never fails. Every record is synthetic.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kv/clinical-record/repository.hpp"
#include "kv/core/audit_log.hpp"
#include "kv/core/uuid.hpp"
#include "timing.hpp"

namespace {

using namespace kv;
using Status = ClinicalRecordStatus;

// chains turns this into 3 × 20,000 = 60,000 writes, and every append rate below divides that
// total by a median time.
constexpr int kResources = 20'000;  // three versions each: draft, reviewed, signed
// median takes values[size / 2] after sorting, so with five rounds the third-fastest round is
// reported.
constexpr int kRounds = 5;
// The two-thread read column splits this count into two halves of 100,000 calls, so its per-call
// figure still divides by the full 200,000.
constexpr int kReads = 200'000;

using kv::bench::median;
using kv::bench::seconds;

// Formatted rather than concatenated: GCC 12 at -O3 warns falsely on short
// string concatenations.
IdempotencyKey key(const char* format, int a, int b = 0) {
  // Keys such as "r19999-2" or "l1000" fit easily; snprintf cuts longer output at 31 characters
  // rather than overflowing.
  char text[32];
  // b is always passed, even to a one-%d format such as "l%d"; printf-style functions ignore
  // surplus arguments.
  std::snprintf(text, sizeof text, format, a, b);
  // The result of fromRaw is dereferenced unchecked, so every format used here must yield text it
  // accepts.
  return *IdempotencyKey::fromRaw(text);
}

ClinicalTimestamp instant(long long secondsSince1970) {
  return ClinicalTimestamp{std::chrono::seconds{secondsSince1970}};
}

// One tenant, one author, 16 patients and one access context shared by every write and read, so no
// measured call pays for building them.
struct Setting {
  TenantID tenant;
  // draft picks a patient by index % 16; the access context lists all 16, so every resource is in
  // scope.
  std::vector<PatientID> patients = std::vector<PatientID>(16);
  PractitionerID author;
  ClinicalAccessContext access;
  ClinicalAttestation attestation;

  // The initialisers read tenant, patients and author, which works only because those members are
  // declared, and so initialised, before access and attestation. expiresAt is 86,400 s after
  // authenticatedAt, and the bench's fixed clock at +500 s falls inside that window.
  Setting()
      : access(*ClinicalAccessContext::make({
            .tenantID = tenant,
            .actorID = author,
            .organizationID = OrganizationID(),
            .roles = {ClinicalAccessRole::physician},
            .purpose = ClinicalPurposeOfUse::treatment,
            .patientScope = {patients.begin(), patients.end()},
            .encounterScope = {},
            .authenticatedAt = instant(1'765'000'000),
            .expiresAt = instant(1'765'086'400),
            .deviceID = "bancada-de-testes",
            .breakGlass = std::nullopt,
        })),
        attestation(
            *ClinicalAttestation::make(author, "médica assistente", "Conferido e assinado.", instant(1'765'000'100))) {}

  // Builds version 1 with no previous version; e.g. index 17 maps to patient 17 % 16 = 1.
  ClinicalResourceVersion draft(int index) const {
    return *ClinicalResourceVersion::make({
        .resourceID = ClinicalResourceID(),
        .tenantID = tenant,
        .patientID = patients[static_cast<std::size_t>(index) % patients.size()],
        .encounterID = std::nullopt,
        .version = 1,
        .previousVersion = std::nullopt,
        .status = Status::draft,
        .authorID = author,
        .reviewerIDs = {},
        .attestations = {},
        .recordedAt = instant(1'765'000'010),
        .reason = std::nullopt,
        .provenance = ClinicalProvenance::make("kestrova", instant(1'765'000'010),
                                               ClinicalProvenance::CaptureMethod::manual, "evolução diária", {}),
        .payload = ClinicalResourcePayload::make(ClinicalResourceKind::note,
                                                 "Paciente sintético em bom estado geral, afebril, sem queixas. "
                                                 "Conduta mantida; reavaliar amanhã."),
    });
  }

  // draft → reviewed → signed for each resource, in that order.
  std::vector<ClinicalRecordWrite> chains(int resources) const {
    std::vector<ClinicalRecordWrite> writes;
    // Exactly three writes per resource, so the vector is never reallocated.
    writes.reserve(static_cast<std::size_t>(resources) * 3);
    for (int r = 0; r < resources; ++r) {
      const auto first = draft(r);
      // Reviewed at +50 s, then signed at +100 s with the shared attestation, both derived from
      // the draft built just above.
      const auto reviewed = *first.transitioning(Status::reviewed, author, instant(1'765'000'050));
      const auto signedVersion =
          *reviewed.transitioning(Status::signed_, author, instant(1'765'000'100), std::nullopt, attestation);
      // step numbers the three writes 0, 1, 2, so the keys "r<r>-0", "r<r>-1" and "r<r>-2" differ
      // within a chain and across chains.
      int step = 0;
      for (const auto& version : {first, reviewed, signedVersion}) {
        // The second field is version() - 1; the draft is version 1, so it goes in with 0.
        writes.push_back({version, version.version() - 1, key("r%d-%d", r, step++), access});
      }
    }
    return writes;
  }

  // One resource with `count` versions: draft, reviewed, then signed and amended in turn.
  ClinicalResourceID longResource(InMemoryClinicalRepository& repository, int count) const {
    // Each pass appends the current version and then derives the next one, so exactly `count`
    // versions are stored; the one built on the last pass is never appended.
    auto version = draft(0);
    const auto id = version.resourceID();
    for (int n = 1; n <= count; ++n) {
      (void)repository.append({version, std::nullopt, key("l%d", n), access});
      // draft goes to reviewed, signed to amended, and anything else (reviewed or amended) to
      // signed, so the sequence runs draft, reviewed, signed, amended, signed, amended, and so on.
      const auto to = version.status() == Status::draft     ? Status::reviewed
                      : version.status() == Status::signed_ ? Status::amended
                                                            : Status::signed_;
      // Attestations accumulate: one, given at the first signature, is enough.
      std::optional<ClinicalAttestation> attested;
      // Only a version with no attestations gets one, so it is given at the first signing and
      // carried after that.
      if (version.attestations().empty()) attested = attestation;
      version = *version.transitioning(to, author, instant(1'765'000'200), "acréscimo", attested, version.payload());
    }
    return id;
  }
};

// The three strings are built before timing, so the bare audit loop measures only the appending.
struct AuditInput {
  std::string action;
  std::string subject;
  std::string projectID;
};

// Times appends of writes[from, to). A refused append is reported and skipped, and its time still
// counts.
double appendAll(InMemoryClinicalRepository& repository, const std::vector<ClinicalRecordWrite>& writes,
                 std::size_t from, std::size_t to) {
  return seconds([&] {
    for (std::size_t i = from; i < to; ++i) {
      if (!repository.append(writes[i])) std::fprintf(stderr, "append refused\n");
    }
  });
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures appear as they are measured
  const Setting setting;
  // Every repository in the bench shares this fixed clock, so the timestamps they record do not
  // depend on when a round runs.
  const auto clock = std::make_shared<FixedClinicalClock>(instant(1'765'000'500));
  // Built once, outside any timing, and reused by every round and both threads.
  const auto writes = setting.chains(kResources);
  const std::size_t total = writes.size();

  std::vector<AuditInput> inputs;
  inputs.reserve(total);
  for (const auto& write : writes) {
    // One input per write: the action comes from the status's raw value, the subject is the
    // resource ID and the project is the tenant ID.
    inputs.push_back({"prontuario." + std::string(rawValue(write.resource.status())),
                      write.resource.resourceID().description(), write.resource.tenantID().description()});
  }

  std::vector<double> repositoryTimes, auditTimes, twoThreadTimes;
  bool verified = true;
  for (int round = 0; round < kRounds; ++round) {
    {
      // A fresh repository each round, so every round times the same 60,000 appends starting from
      // empty.
      InMemoryClinicalRepository repository(clock);
      repositoryTimes.push_back(appendAll(repository, writes, 0, total));
      // Verification runs after the timed call, so its cost is not counted.
      verified = verified && AuditLog::verify(repository.auditTrail());
    }
    {
      std::vector<AuditEvent> log;
      auditTimes.push_back(seconds([&] {
        for (const auto& input : inputs) {
          // The log is moved in and the returned log is assigned back for each event.
          // uuid::randomLower is called inside the timed loop, so its cost is counted.
          log = AuditLog::appending(std::move(log), uuid::randomLower(), 1'765'000'500.0, input.action, input.subject,
                                    input.projectID);
        }
      }));
    }
    {
      // Each thread extends its own half of the resources in one shared repository.
      InMemoryClinicalRepository repository(clock);
      // Rounds down to a multiple of 3 so that no draft/reviewed/signed chain is split between
      // threads: 60,000 / 6 × 3 = 30,000.
      const std::size_t half = (total / 6) * 3;
      twoThreadTimes.push_back(seconds([&] {
        // The second thread takes the chains in [half, total), while this thread takes [0, half).
        std::thread other([&] { appendAll(repository, writes, half, total); });
        appendAll(repository, writes, 0, half);
        other.join();
      }));
      // The size check requires one audit event per write from both threads, and then the combined
      // trail must verify.
      verified = verified && repository.auditTrail().size() == total && AuditLog::verify(repository.auditTrail());
    }
  }
  // Appends per second at the median round time.
  const double repositoryRate = static_cast<double>(total) / median(repositoryTimes);
  const double auditRate = static_cast<double>(total) / median(auditTimes);
  const double twoThreadRate = static_cast<double>(total) / median(twoThreadTimes);
  std::printf("clinical repository, %zu appends (%d draft → reviewed → signed chains), median of %d rounds\n", total,
              kResources, kRounds);
  std::printf("  repository appends, 1 thread:  %12.0f appends/s\n", repositoryRate);
  std::printf("  repository appends, 2 threads: %12.0f appends/s (%.2fx one thread)\n", twoThreadRate,
              twoThreadRate / repositoryRate);
  std::printf("  bare audit log appends:        %12.0f events/s\n", auditRate);
  std::printf("  repository / audit log:        %12.2fx (target >= 0.5x)\n", repositoryRate / auditRate);
  if (!verified) std::printf("  audit trail did not verify\n");

  std::printf("reads, %d calls each, ns per call (median of %d rounds)\n", kReads, kRounds);
  std::printf("  %8s %10s %12s %14s %18s\n", "versions", "latest", "history", "history/ver", "latest, 2 threads");
  for (const int count : {1, 10, 100, 1000}) {
    InMemoryClinicalRepository repository(clock);
    const auto id = setting.longResource(repository, count);
    // Fewer history calls for longer histories: 200,000 / count / 4 gives 50,000, 5,000, 500 and
    // 50 calls for 1, 10, 100 and 1000 versions, and the result never drops below 50.
    const int historyReads = std::max(kReads / count / 4, 50);
    std::vector<double> latestTimes, historyTimes, sharedTimes;
    for (int round = 0; round < kRounds; ++round) {
      latestTimes.push_back(seconds([&] {
        for (int i = 0; i < kReads; ++i) (void)repository.latest(id, setting.access);
      }));
      historyTimes.push_back(seconds([&] {
        for (int i = 0; i < historyReads; ++i) (void)repository.history(id, setting.access);
      }));
      // Two threads each make kReads / 2 calls, so together they make kReads, the count used in
      // the division below.
      sharedTimes.push_back(seconds([&] {
        std::thread other([&] {
          for (int i = 0; i < kReads / 2; ++i) (void)repository.latest(id, setting.access);
        });
        for (int i = 0; i < kReads / 2; ++i) (void)repository.latest(id, setting.access);
        other.join();
      }));
    }
    // Median seconds divided by calls, times 1e9, gives nanoseconds per call.
    const double latestNs = median(latestTimes) / kReads * 1e9;
    const double historyNs = median(historyTimes) / historyReads * 1e9;
    // historyNs / count is the cost per stored version, which shows whether history cost grows
    // with the number of versions.
    std::printf("  %8d %10.0f %12.0f %14.0f %18.0f\n", count, latestNs, historyNs, historyNs / count,
                median(sharedTimes) / kReads * 1e9);
  }
  return 0;
}
