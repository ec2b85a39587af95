#include "kv/clinical-guards/guarded_excerpt.hpp"

#include "kv/clinical-guards/deidentifier.hpp"
#include "kv/clinical-guards/patient_identity_guard.hpp"
#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/core/text.hpp"

namespace kv::ExcerptIssuer {

std::expected<GuardedExcerpt, ExcerptRefusal> issue(std::string_view raw, const std::optional<AgentConsent>& consent,
                                                    const EgressDestination& destination, bool operatorPresent) {
  if (!consent || !consent->isExplicit()) return std::unexpected(refusal::MissingConsent{});

  // An excerpt is always valid UTF-8 (it ends up in JSON bodies and agent
  // prompts): a byte that is not UTF-8 is read as U+FFFD, as received text would be.
  const std::string text = text::isValidUtf8(raw) ? std::string(raw) : text::toUtf8(text::codePoints(raw));

  const auto deidentified = DeIdentifier::apply(text, DeIdentificationMode::substitute).text;
  const auto scrubbed = PHIRedaction::scrub(deidentified);
  std::string candidate(text::trimWhitespaceAndNewlines(scrubbed));
  if (candidate.empty()) return std::unexpected(refusal::Empty{});

  const auto identity = PatientIdentityGuard::assess(candidate);
  if (!identity.isClear()) {
    refusal::IdentityRemains remains{identity.hard};
    remains.codes.insert(remains.codes.end(), identity.soft.begin(), identity.soft.end());
    return std::unexpected(std::move(remains));
  }

  if (PHIRedaction::carriesIdentifier(candidate)) return std::unexpected(refusal::IdentifierRemains{});

  const auto verdict = ClinicalEgressGuard::decide(EgressRequest{
      .destination = destination,
      .payload = ClinicalPayload::deidentifiedExcerpt,
      .operatorPresentAtWorkstation = operatorPresent,
      .consentRecorded = true,  // explicit consent was verified above
  });
  if (verdict != EgressVerdict::allow) return std::unexpected(refusal::Egress{std::string(reason(verdict))});

  auto digest = PHIRedaction::digest(candidate);
  return GuardedExcerpt(std::move(candidate), std::move(digest), destination);
}

}  // namespace kv::ExcerptIssuer
