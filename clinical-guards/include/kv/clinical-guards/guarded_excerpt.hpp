#pragma once
// The only carrier of clinical text towards an agent or the local network.
// An excerpt exists only if ExcerptIssuer::issue produced it: consent checked,
// text de-identified and masked, no identity or long digit run left, and the
// egress guard agreeing to its one destination.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/clinical-guards/egress.hpp"

namespace kv {

namespace refusal {

struct IdentityRemains {
  std::vector<std::string> codes;  // hard identity codes, then soft ones
  bool operator==(const IdentityRemains&) const = default;
};
struct Egress {
  std::string reason;  // the egress verdict's reason
  bool operator==(const Egress&) const = default;
};
struct MissingConsent {
  bool operator==(const MissingConsent&) const = default;
};
struct IdentifierRemains {
  bool operator==(const IdentifierRemains&) const = default;
};
struct Empty {
  bool operator==(const Empty&) const = default;
};

}  // namespace refusal

// Carries finding codes or a verdict's reason, never any part of the text.
using ExcerptRefusal = std::variant<refusal::IdentityRemains, refusal::Egress, refusal::MissingConsent,
                                    refusal::IdentifierRemains, refusal::Empty>;

class GuardedExcerpt;

namespace ExcerptIssuer {

[[nodiscard]] std::expected<GuardedExcerpt, ExcerptRefusal> issue(std::string_view raw,
                                                                  const std::optional<AgentConsent>& consent,
                                                                  const EgressDestination& destination,
                                                                  bool operatorPresent);

}  // namespace ExcerptIssuer

class GuardedExcerpt {
 public:
  // Copies only: moving would leave an emptied excerpt behind that no check produced.
  GuardedExcerpt(const GuardedExcerpt&) = default;
  GuardedExcerpt& operator=(const GuardedExcerpt&) = default;
  ~GuardedExcerpt() = default;

  const std::string& text() const { return text_; }
  // SHA-256 of text(), 64 lower-case hexadecimal characters.
  const std::string& digest() const { return digest_; }
  const EgressDestination& destination() const { return destination_; }

  bool operator==(const GuardedExcerpt&) const = default;

 private:
  GuardedExcerpt(std::string text, std::string digest, EgressDestination destination)
      : text_(std::move(text)), digest_(std::move(digest)), destination_(std::move(destination)) {}

  friend std::expected<GuardedExcerpt, ExcerptRefusal> ExcerptIssuer::issue(std::string_view,
                                                                            const std::optional<AgentConsent>&,
                                                                            const EgressDestination&, bool);

  std::string text_;
  std::string digest_;
  EgressDestination destination_;
};

}  // namespace kv
