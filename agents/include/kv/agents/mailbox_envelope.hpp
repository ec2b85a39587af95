#pragma once
// A self-checking record of a prompt addressed from one party to another: its
// checksum covers every other field, so any later change shows.

#include <string>
#include <string_view>

#include "kv/core/json.hpp"

namespace kv {

struct MailboxEnvelope {
  std::string id;
  std::string from;
  std::string to;  // a mailbox identifier such as /caixa accepts
  std::string prompt;
  std::string createdAt;  // in whatever form the caller gives
  std::string sha256;     // checksum of the six other fields
  std::string status;     // chosen by the caller; changing it means making a new envelope

  bool operator==(const MailboxEnvelope&) const = default;

  static MailboxEnvelope make(std::string id, std::string from, std::string to, std::string prompt,
                              std::string createdAt, std::string status);

  // SHA-256 hex of id, from, to, prompt, createdAt and status joined by U+001E.
  // Nothing is escaped, so moving a separator between two adjacent fields
  // keeps the checksum.
  static std::string checksum(std::string_view id, std::string_view from, std::string_view to, std::string_view prompt,
                              std::string_view createdAt, std::string_view status);

  // True when sha256 equals the checksum recomputed from the stored fields.
  bool intact() const;
};

// {"id", "from", "to", "prompt", "createdAt", "sha256", "status"}, in this order.
json::Json toJson(const MailboxEnvelope& envelope);
// All seven keys are required and must be valid UTF-8 text.
[[nodiscard]] json::Decoded<MailboxEnvelope> mailboxEnvelopeFromJson(const json::Json& value);

// Compact JSON text. Bytes that are not valid UTF-8 are written as U+FFFD, so
// such an envelope decodes as no longer intact rather than making the
// serialiser throw.
std::string toJsonText(const MailboxEnvelope& envelope);
// Text that is not valid UTF-8 or not JSON is a DecodeError as well.
[[nodiscard]] json::Decoded<MailboxEnvelope> mailboxEnvelopeFromJsonText(std::string_view text);

}  // namespace kv
