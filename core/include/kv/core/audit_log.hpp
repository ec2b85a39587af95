#pragma once
// The hash-chained audit trail: each event carries the SHA-256 of a canonical
// text of its own fields and of the previous event's hash, so any later
// change, removal or reordering breaks the chain.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kv/core/json.hpp"

namespace kv {

struct AuditEvent {
  std::string id;
  double occurredAt = 0;  // seconds since 1970-01-01 00:00 UTC
  std::string action;
  std::string subject;
  std::optional<std::string> projectID;
  std::optional<std::string> previousHash;
  std::string hash;
  bool operator==(const AuditEvent&) const = default;
};

namespace AuditLog {

// Shortest decimal that reads back to the same double, always with a point and
// a digit after it ("1733390000.0"), independent of locale.
std::string occurredAtText(double occurredAt);

// The text whose SHA-256 is the event's hash.
std::string canonicalText(std::string_view id, double occurredAt, std::string_view action, std::string_view subject,
                          const std::optional<std::string>& projectID, const std::optional<std::string>& previousHash);

AuditEvent make(std::string id, double occurredAt, std::string action, std::string subject,
                std::optional<std::string> projectID, std::optional<std::string> previousHash);

// Takes the list by value: a caller that moves its list in pays no copy.
std::vector<AuditEvent> appending(std::vector<AuditEvent> events, std::string id, double occurredAt, std::string action,
                                  std::string subject, std::optional<std::string> projectID);

[[nodiscard]] bool verify(const std::vector<AuditEvent>& events);

// The index of the first event whose link or hash does not hold, if any:
// verify(events) is exactly !firstBreak(events).
std::optional<std::size_t> firstBreak(const std::vector<AuditEvent>& events);

// One hash over the whole list: detects removal of events from the end.
std::string manifestHash(const std::vector<AuditEvent>& events);

json::Json toJson(const AuditEvent& event);
[[nodiscard]] json::Decoded<AuditEvent> fromJson(const json::Json& object);

}  // namespace AuditLog

}  // namespace kv
