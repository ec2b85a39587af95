/*
 * Builds and checks a hash chain of audit events. Each event's hash is the SHA-256 hex digest of a
 * canonical text that joins its escaped fields with bars and ends with the previous event's hash,
 * or ROOT for the first event. Appending links each new event to the last one. firstBreak
 * re-derives every link and hash in order to find the first event that was altered, reordered or
 * cut loose. manifestHash condenses a whole trail into one digest, and the JSON form leaves absent
 * optional fields out rather than writing null.
 */
#include "kv/core/audit_log.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include "kv/core/expected.hpp"
#include "kv/core/hash.hpp"

namespace kv::AuditLog {

namespace {

// Backslashes are doubled before bars are escaped, so "a|b"+"c" and "a"+"b|c"
// can never produce the same text.
void appendEscaped(std::string& out, std::string_view field) {
  // Two memchr scans are far cheaper than a per-character set search.
  if (std::memchr(field.data(), '\\', field.size()) == nullptr &&
      std::memchr(field.data(), '|', field.size()) == nullptr) {
    out.append(field);
    return;
  }
  // For example, a\b|c is written as a\\b\|c, so a bar inside a field never reads as a separator.
  for (char c : field) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '|') {
      out += "\\|";
    } else {
      out += c;
    }
  }
}

void appendOccurredAt(std::string& out, double occurredAt) {
  char buffer[512];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, occurredAt, std::chars_format::fixed);
  // A failed conversion writes 0 instead. The fixed format never uses an exponent, so 1e20 prints
  // as 100000000000000000000.
  const std::string_view digits = error == std::errc{} ? std::string_view(buffer, end - buffer) : "0";
  out.append(digits);
  // Whole numbers gain .0, so 3 prints as 3.0. The digit check keeps texts with no digits, such as
  // inf or nan, from getting the suffix.
  if (digits.find('.') == std::string_view::npos && digits.find_first_of("0123456789") != std::string_view::npos) {
    out += ".0";
  }
}

// Built into a reused buffer: verifying a long trail must not allocate per event.
void appendCanonicalText(std::string& text, std::string_view id, double occurredAt, std::string_view action,
                         std::string_view subject, const std::optional<std::string>& projectID,
                         const std::optional<std::string>& previousHash) {
  appendEscaped(text, id);
  text += '|';
  appendOccurredAt(text, occurredAt);
  text += '|';
  appendEscaped(text, action);
  text += '|';
  appendEscaped(text, subject);
  text += '|';
  // An absent project is written as -, and a missing previous hash as ROOT; the previous hash
  // itself is appended without escaping.
  appendEscaped(text, projectID ? std::string_view(*projectID) : std::string_view("-"));
  text += '|';
  text += previousHash ? std::string_view(*previousHash) : std::string_view("ROOT");
}

}  // namespace

std::string occurredAtText(double occurredAt) {
  std::string text;
  appendOccurredAt(text, occurredAt);
  return text;
}

std::string canonicalText(std::string_view id, double occurredAt, std::string_view action, std::string_view subject,
                          const std::optional<std::string>& projectID, const std::optional<std::string>& previousHash) {
  std::string text;
  // The extra 128 bytes is only an estimate for the bars, timestamp, project and previous hash;
  // the string grows past it when needed.
  text.reserve(id.size() + action.size() + subject.size() + 128);
  appendCanonicalText(text, id, occurredAt, action, subject, projectID, previousHash);
  return text;
}

AuditEvent make(std::string id, double occurredAt, std::string action, std::string subject,
                std::optional<std::string> projectID, std::optional<std::string> previousHash) {
  // The hash is taken before the fields are moved into the event, because canonicalText reads
  // them.
  std::string hash = KVHash::sha256Hex(canonicalText(id, occurredAt, action, subject, projectID, previousHash));
  return AuditEvent{std::move(id),      occurredAt,           std::move(action),
                    std::move(subject), std::move(projectID), std::move(previousHash),
                    std::move(hash)};
}

std::vector<AuditEvent> appending(std::vector<AuditEvent> events, std::string id, double occurredAt, std::string action,
                                  std::string subject, std::optional<std::string> projectID) {
  std::optional<std::string> previous;
  // An empty trail gives the new event no previous hash, so its canonical text ends in ROOT.
  if (!events.empty()) previous = events.back().hash;
  events.push_back(make(std::move(id), occurredAt, std::move(action), std::move(subject), std::move(projectID),
                        std::move(previous)));
  return events;
}

std::optional<std::size_t> firstBreak(const std::vector<AuditEvent>& events) {
  // Points at the last verified hash; null means the first event, which must have no previous
  // hash.
  const std::string* expected = nullptr;
  std::string text;
  std::array<char, 64> digits{};
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& event = events[i];
    const bool previousMatches =
        expected ? (event.previousHash && *event.previousHash == *expected) : !event.previousHash.has_value();
    // The returned index is the first event whose link or own hash fails; later events are not
    // examined.
    if (!previousMatches) return i;
    text.clear();
    appendCanonicalText(text, event.id, event.occurredAt, event.action, event.subject, event.projectID,
                        event.previousHash);
    // Writes the 64 hex digits into the reused array, so checking each event allocates nothing
    // new.
    KVHash::sha256Hex(text, digits);
    if (std::string_view(digits.data(), digits.size()) != event.hash) return i;
    // The pointer stays valid because the vector is const and is not changed during the loop.
    expected = &event.hash;
  }
  // An empty trail has no break, so verify reports it as intact.
  return std::nullopt;
}

bool verify(const std::vector<AuditEvent>& events) { return !firstBreak(events).has_value(); }

std::string manifestHash(const std::vector<AuditEvent>& events) {
  std::string joined;
  // Each event takes 65 bytes: 64 hex digits plus a newline separator.
  joined.reserve(events.size() * 65);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += events[i].hash;
  }
  return KVHash::sha256Hex(joined);
}

json::Json toJson(const AuditEvent& event) {
  json::Json object = json::Json::object();
  object["id"] = event.id;
  object["occurredAt"] = event.occurredAt;
  object["action"] = event.action;
  object["subject"] = event.subject;
  // Absent optionals are left out, and fromJson reads them back with optionalString, so they
  // round-trip.
  if (event.projectID) object["projectID"] = *event.projectID;
  if (event.previousHash) object["previousHash"] = *event.previousHash;
  object["hash"] = event.hash;
  return object;
}

// Decoding stops at the first missing or mistyped field. The stored hash is taken as given, not
// recomputed, so firstBreak or verify must check it.
json::Decoded<AuditEvent> fromJson(const json::Json& object) {
  KV_TRY(id, json::requireString(object, "id"));
  KV_TRY(occurredAt, json::requireNumber(object, "occurredAt"));
  KV_TRY(action, json::requireString(object, "action"));
  KV_TRY(subject, json::requireString(object, "subject"));
  KV_TRY(projectID, json::optionalString(object, "projectID"));
  KV_TRY(previousHash, json::optionalString(object, "previousHash"));
  KV_TRY(hash, json::requireString(object, "hash"));
  return AuditEvent{*id, *occurredAt, *action, *subject, *projectID, *previousHash, *hash};
}

}  // namespace kv::AuditLog
