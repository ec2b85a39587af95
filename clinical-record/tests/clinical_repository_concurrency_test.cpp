/*
 * Stress-tests InMemoryClinicalRepository with concurrent appends to a single resource while an
 * Observer thread keeps reading. Each writer reads the latest version, builds its successor, and
 * appends it with the version it saw as the expected one. A loser must get a versionConflict
 * naming that version and a newer actual one. gapFree and AuditLog::verify run in the Observer
 * during the writes and again at the end, so every history and audit snapshot must be consistent
 * at any moment. The clock stays fixed at 100, inside the fixture context's window, so access
 * never expires during the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kv/clinical-record/repository.hpp"
#include "record_fixtures.hpp"

namespace kv {
namespace {

using fixtures::at;
using S = ClinicalRecordStatus;

// The move a writer makes from the latest version: round the lifecycle forever.
ClinicalResourceVersion successor(const ClinicalResourceVersion& latest, const fixtures::World& world,
                                  std::string_view text) {
  const auto payload = ClinicalResourcePayload::make(ClinicalResourceKind::note, text);
  // Draft goes to reviewed, signed goes to amended with a reason, and reviewed or amended go to
  // signed with an attestation. A chain therefore cycles reviewed, signed, amended, signed, and so
  // on, using only moves the repository accepts.
  switch (latest.status()) {
    case S::draft: return *latest.transitioning(S::reviewed, world.author, at(50), std::nullopt, std::nullopt, payload);
    case S::signed_: return *latest.transitioning(S::amended, world.author, at(50), "acréscimo", std::nullopt, payload);
    default: return *latest.transitioning(S::signed_, world.author, at(50), std::nullopt, world.attestation(), payload);
  }
}

// Versions numbered 1, 2, 3… each pointing at the one before.
bool gapFree(const std::vector<ClinicalResourceVersion>& history) {
  // An empty history counts as gap-free. The first version's previousVersion is not checked.
  // Versions 1, 2, 3 with previous versions 1 and 2 on the last two pass, while 1, 3 fails at
  // index 1.
  for (std::size_t i = 0; i < history.size(); ++i) {
    const auto number = static_cast<std::int64_t>(i) + 1;
    if (history[i].version() != number) return false;
    if (i > 0 && history[i].previousVersion() != number - 1) return false;
  }
  return true;
}

// Reads while others write: every snapshot must already be consistent.
class Observer {
 public:
  Observer(InMemoryClinicalRepository& repository, ClinicalResourceID resource, ClinicalAccessContext access)
      : thread_([this, &repository, resource, access] {
          // Loops until finish sets stop_. History and audit trail are read separately, so each
          // snapshot is checked on its own.
          while (!stop_) {
            const auto history = repository.history(resource, access);
            // A refused read also counts as a fault, since the access context stays valid at the
            // fixed clock.
            if (!history || !gapFree(*history)) ++faults_;
            if (!AuditLog::verify(repository.auditTrail())) ++faults_;
          }
        }) {}

  int finish() {
    // finish must run before the Observer is destroyed, because a std::thread that is still
    // joinable terminates the program in its destructor.
    stop_ = true;
    thread_.join();
    return faults_;
  }

 private:
  // Atomic because the observing thread reads it while the test thread sets it.
  std::atomic<bool> stop_ = false;
  std::atomic<int> faults_ = 0;
  // Declared after stop_ and faults_ so that those are initialized before the thread, which uses
  // them as soon as it starts in the constructor's initializer list.
  std::thread thread_;
};

// Eight writers race to grow one resource from version 1 to 160. accepted starts at 1 for the
// initial draft, so 160 accepted writes must match 160 stored versions and 160 audit events. Any
// lost or doubled write would break that equality.
TEST(ClinicalRepositoryConcurrency, ManyWritersExtendOneResourceWithoutGapsOrDoubles) {
  constexpr int kWriters = 8;
  constexpr std::int64_t kTarget = 160;
  const fixtures::World world;
  const ClinicalResourceID resource;
  const auto access = world.context();
  InMemoryClinicalRepository repository(std::make_shared<FixedClinicalClock>(at(100)));
  // Expected version 0 stands for an empty history, which a first write must match.
  ASSERT_TRUE(repository.append({world.draft(resource), 0, *IdempotencyKey::fromRaw("v1"), access}).has_value());

  Observer observer(repository, resource, access);
  std::atomic<int> accepted = 1;
  std::atomic<int> unexpected = 0;
  // The latch releases all writers at once, so their first appends collide.
  std::latch start(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      start.arrive_and_wait();
      // A fresh key per attempt makes each append a new write, not a replay of this writer's
      // earlier success.
      for (int attempt = 0;; ++attempt) {
        const auto latest = repository.latest(resource, access);
        // latest returns a result wrapping an optional. A refusal or an empty history here is
        // unexpected and ends this writer.
        if (!latest || !latest->has_value()) {
          ++unexpected;
          return;
        }
        const auto& current = **latest;
        // An append only succeeds from the version it read, so nobody can pass kTarget. A writer
        // that read 159 either creates 160 or conflicts, then sees 160 and stops.
        if (current.version() >= kTarget) return;
        const auto next = successor(current, world, fixtures::label("escritor ", w));
        const auto key = *IdempotencyKey::fromRaw(fixtures::label(fixtures::label("w", w) + "-", attempt));
        const auto result = repository.append({next, current.version(), key, access});
        // A success must return exactly the version sent. A refusal must be a conflict naming the
        // version this writer expected and an actual version newer than it.
        if (result) {
          if (*result != next) ++unexpected;
          ++accepted;
        } else if (result.error().kind() != ClinicalRecordError::Kind::versionConflict ||
                   result.error().expectedVersion() != current.version() ||
                   result.error().actualVersion() <= current.version()) {
          ++unexpected;
        }
      }
    });
  }
  // Writers are joined before finish, so the observer overlaps the whole run.
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(observer.finish(), 0);

  EXPECT_EQ(unexpected, 0);
  EXPECT_EQ(accepted, kTarget);
  const auto history = repository.history(resource, access);
  ASSERT_TRUE(history.has_value());
  EXPECT_EQ(history->size(), static_cast<std::size_t>(kTarget));
  EXPECT_TRUE(gapFree(*history));
  const auto trail = repository.auditTrail();
  // One audit event per accepted write; conflicts add none.
  EXPECT_EQ(trail.size(), static_cast<std::size_t>(kTarget));
  EXPECT_TRUE(AuditLog::verify(trail));
}

// In each round all eight writers build a successor of the same starting version. Even writers
// share one key, and odd writers each have their own. Exactly one key wins the next version. If it
// is the shared key, every even writer gets the stored version back and every odd writer gets a
// conflict. If an odd key wins, everyone else, even writers included, gets a conflict.
TEST(ClinicalRepositoryConcurrency, SameAndDifferentKeysRaceForTheNextVersion) {
  constexpr int kWriters = 8;  // even writers share one key per round, odd ones have their own
  constexpr int kRounds = 30;
  const fixtures::World world;
  const ClinicalResourceID resource;
  const auto access = world.context();
  InMemoryClinicalRepository repository(std::make_shared<FixedClinicalClock>(at(100)));
  ASSERT_TRUE(repository.append({world.draft(resource), 0, *IdempotencyKey::fromRaw("v1"), access}).has_value());
  Observer observer(repository, resource, access);

  for (int round = 0; round < kRounds; ++round) {
    const auto latest = repository.latest(resource, access).value().value();
    const auto shared = *IdempotencyKey::fromRaw(fixtures::label("rodada-", round));
    // Slots start as notFound, which append never returns here, so a slot that was never filled
    // would fail both checks below.
    std::vector<ClinicalRecordResult<ClinicalResourceVersion>> results(
        kWriters, std::unexpected(ClinicalRecordError::notFound()));
    std::latch start(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        // Odd keys extend the shared text with the writer number, such as rodada-3-w5, so they are
        // distinct from each other and from the shared key.
        const auto key = w % 2 == 0 ? shared : *IdempotencyKey::fromRaw(fixtures::label(shared.rawValue() + "-w", w));
        ClinicalRecordWrite write{successor(latest, world, fixtures::label("escritor ", w)), latest.version(), key,
                                  access};
        start.arrive_and_wait();
        // Each thread writes only its own slot, and the joins below order those writes before the
        // test reads them.
        results[static_cast<std::size_t>(w)] = repository.append(std::move(write));
      });
    }
    for (auto& writer : writers) writer.join();

    const auto stored = repository.latest(resource, access).value().value();
    ASSERT_EQ(stored.version(), latest.version() + 1) << "round " << round;
    // The error every loser must see: the round's starting version as expected and the newly
    // stored one as actual.
    const auto conflict = std::unexpected(ClinicalRecordError::versionConflict(latest.version(), stored.version()));
    int sharedWins = 0;
    int ownWins = 0;
    for (int w = 0; w < kWriters; ++w) {
      const auto& result = results[static_cast<std::size_t>(w)];
      if (result) {
        EXPECT_EQ(*result, stored) << "round " << round << ", writer " << w;
        ++(w % 2 == 0 ? sharedWins : ownWins);
      } else {
        EXPECT_EQ(result, conflict) << "round " << round << ", writer " << w;
      }
    }
    // Either the shared key won and every writer using it got the stored
    // version back, or exactly one writer with its own key won.
    EXPECT_TRUE((sharedWins == kWriters / 2 && ownWins == 0) || (sharedWins == 0 && ownWins == 1))
        << "round " << round << ": " << sharedWins << " shared, " << ownWins << " own";
  }
  EXPECT_EQ(observer.finish(), 0);

  const auto trail = repository.auditTrail();
  // One event for the initial draft plus one per round; replays of the shared key add none.
  EXPECT_EQ(trail.size(), static_cast<std::size_t>(kRounds + 1));
  EXPECT_TRUE(AuditLog::verify(trail));
  EXPECT_TRUE(gapFree(repository.history(resource, access).value()));
}

}  // namespace
}  // namespace kv
