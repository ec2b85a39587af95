/*
 * Builds mailbox envelopes carrying a SHA-256 sum over their six content fields, checks that sum
 * again later, and converts envelopes to and from JSON. make computes the sum before the fields
 * are moved in, and intact recomputes it from the current fields. Decoding requires all seven keys
 * as strings in valid UTF-8, and the text decoder refuses invalid UTF-8 before it parses.
 */
#include "kv/agents/mailbox_envelope.hpp"

#include <array>
#include <utility>

#include "kv/core/expected.hpp"
#include "kv/core/hash.hpp"
#include "kv/core/text.hpp"

namespace kv {

using json::Decoded;
using json::DecodeError;
using json::Json;

namespace {

// Placed between fields so that field boundaries are part of the hashed text: ("ab", "c") and
// ("a", "bc") give different sums.
constexpr char kRecordSeparator = '\x1E';

// A missing key or a value of the wrong type passes through with its own error. A string that is
// not valid UTF-8 is refused with the key named in the message.
Decoded<std::string> requireText(const Json& object, std::string_view key) {
  auto value = json::requireString(object, key);
  if (!value) return value;
  if (!text::isValidUtf8(*value)) {
    return std::unexpected(DecodeError{"The value for key \"" + std::string(key) + "\" is not valid UTF-8."});
  }
  return value;
}

}  // namespace

MailboxEnvelope MailboxEnvelope::make(std::string id, std::string from, std::string to, std::string prompt,
                                      std::string createdAt, std::string status) {
  // The sum must be taken before the moves below, because moved-from strings would hash to
  // something else.
  std::string sum = checksum(id, from, to, prompt, createdAt, status);
  return {std::move(id),        std::move(from), std::move(to),    std::move(prompt),
          std::move(createdAt), std::move(sum),  std::move(status)};
}

std::string MailboxEnvelope::checksum(std::string_view id, std::string_view from, std::string_view to,
                                      std::string_view prompt, std::string_view createdAt, std::string_view status) {
  // The stored sha256 is not an input. The field order is fixed, and changing it would change
  // every sum.
  const std::array<std::string_view, 6> fields{id, from, to, prompt, createdAt, status};
  std::string joined;
  // Starting at the field count leaves room for the separators.
  std::size_t size = fields.size();
  for (auto field : fields) size += field.size();
  joined.reserve(size);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) joined += kRecordSeparator;
    joined += fields[i];
  }
  return KVHash::sha256Hex(joined);
}

// Returns false when any field or the stored sum changed without the sum being recomputed. An
// envelope decoded from JSON keeps the sum it was stored with, so any later edit to the text is
// caught here.
bool MailboxEnvelope::intact() const { return sha256 == checksum(id, from, to, prompt, createdAt, status); }

Json toJson(const MailboxEnvelope& envelope) {
  Json object = Json::object();
  object["id"] = envelope.id;
  object["from"] = envelope.from;
  object["to"] = envelope.to;
  object["prompt"] = envelope.prompt;
  object["createdAt"] = envelope.createdAt;
  object["sha256"] = envelope.sha256;
  object["status"] = envelope.status;
  return object;
}

Decoded<MailboxEnvelope> mailboxEnvelopeFromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  MailboxEnvelope envelope;
  // Each key is paired with the member it fills and read in this order. The first bad key stops
  // decoding with its error, and keys not listed are ignored.
  const std::pair<std::string_view, std::string MailboxEnvelope::*> fields[] = {
      {"id", &MailboxEnvelope::id},
      {"from", &MailboxEnvelope::from},
      {"to", &MailboxEnvelope::to},
      {"prompt", &MailboxEnvelope::prompt},
      {"createdAt", &MailboxEnvelope::createdAt},
      {"sha256", &MailboxEnvelope::sha256},
      {"status", &MailboxEnvelope::status},
  };
  for (const auto& [key, field] : fields) {
    KV_TRY(decoded, requireText(value, key));
    envelope.*field = std::move(*decoded);
  }
  return envelope;
}

std::string toJsonText(const MailboxEnvelope& envelope) {
  // Compact output, with non-ASCII written as UTF-8 and invalid bytes replaced instead of raising
  // an exception.
  return toJson(envelope).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Decoded<MailboxEnvelope> mailboxEnvelopeFromJsonText(std::string_view text) {
  if (!text::isValidUtf8(text)) return std::unexpected(DecodeError{"The given data was not valid UTF-8."});
  KV_TRY(parsed, json::parse(text));
  return mailboxEnvelopeFromJson(*parsed);
}

}  // namespace kv
