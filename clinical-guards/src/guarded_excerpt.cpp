#include "kv/clinical-guards/guarded_excerpt.hpp"

#include <algorithm>

#include "excerpt_reading.hpp"
#include "kv/clinical-guards/deidentifier.hpp"
#include "kv/clinical-guards/patient_identity_guard.hpp"
#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/clinical-guards/strict_reading.hpp"
#include "kv/core/text.hpp"

namespace kv::excerpt_reading {

// The de-identified, masked and trimmed text: what an excerpt carries.
std::string firstReading(std::string_view text) {
  const auto deidentified = DeIdentifier::apply(text, DeIdentificationMode::substitute).text;
  return std::string(text::trimWhitespaceAndNewlines(PHIRedaction::scrub(deidentified)));
}

}  // namespace kv::excerpt_reading

namespace kv::ExcerptIssuer {

namespace {

using excerpt_reading::firstReading;

void addCode(std::vector<std::string>& codes, const std::string& code) {
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
}

void merge(StrictReading::Findings& into, const StrictReading::Findings& found) {
  for (const auto& code : found.hard) addCode(into.hard, code);
  for (const auto& code : found.soft) addCode(into.soft, code);
  into.identifierRemains = into.identifierRemains || found.identifierRemains;
}

// Everything the first reading checks, on a reading the first reading did not
// see, plus what the de-identifier would still take out of it.
StrictReading::Findings firstChecks(std::string_view reading) {
  StrictReading::Findings found;
  const auto identity = PatientIdentityGuard::assess(reading);
  found.hard = identity.hard;
  found.soft = identity.soft;
  const auto report = DeIdentifier::apply(reading, DeIdentificationMode::substitute);
  if (report.text != reading) {
    if (report.counts.at("nome") > 0) addCode(found.soft, "PATIENT_NAME");
    found.identifierRemains = report.counts.at("cpf") + report.counts.at("data") + report.counts.at("prontuario") > 0;
  }
  found.identifierRemains = found.identifierRemains || PHIRedaction::carriesIdentifier(reading);
  return found;
}

// Codes in the order the identity guard gives them; a full name makes a lone name redundant.
std::vector<std::string> identityCodes(const StrictReading::Findings& found) {
  static const std::vector<std::string> order = {"PATIENT_FULL_NAME", "INITIALS_AGE_DATE", "HOSPITAL_BED_DATE",
                                                 "PATIENT_NAME",      "INITIALS_AGE",      "BED_REFERENCE"};
  const bool fullName = std::find(found.hard.begin(), found.hard.end(), order[0]) != found.hard.end();
  std::vector<std::string> codes;
  for (const auto& code : order) {
    if (code == "PATIENT_NAME" && fullName) continue;
    const bool present = std::find(found.hard.begin(), found.hard.end(), code) != found.hard.end() ||
                         std::find(found.soft.begin(), found.soft.end(), code) != found.soft.end();
    if (present) codes.push_back(code);
  }
  return codes;
}

// The stricter second reading of the candidate: the same text as a reader
// sees it (composed, compatibility forms folded, invisible characters out,
// look-alike letters read as Latin) must pass the first reading's checks, and
// the stricter rules besides. Nothing of it is issued: it only refuses.
std::optional<ExcerptRefusal> secondReading(const std::string& candidate) {
  StrictReading::Findings found;
  const auto visible = StrictReading::normalised(candidate);
  // Invisible characters alone leave nothing to judge; a visible ASCII character settles it at once.
  const auto firstMark = visible.find_first_not_of(" \t\n\v\f\r");
  const bool asciiMark = firstMark != std::string::npos && static_cast<unsigned char>(visible[firstMark]) < 0x80;
  if (!asciiMark && text::trimWhitespaceAndNewlines(visible).empty()) return refusal::Empty{};
  // What a reader sees differently from the bytes: whatever the first reading
  // could not take out of those bytes must not be there.
  if (visible != candidate) merge(found, firstChecks(visible));
  merge(found, StrictReading::examine(visible));

  if (auto codes = identityCodes(found); !codes.empty()) return refusal::IdentityRemains{std::move(codes)};
  if (found.identifierRemains) return refusal::IdentifierRemains{};
  return std::nullopt;
}

bool isEgress(const ExcerptRefusal& refused) { return std::holds_alternative<refusal::Egress>(refused); }

// Every check after consent, in order; gives the excerpt's text.
std::expected<std::string, ExcerptRefusal> judged(const std::string& text, const EgressDestination& destination,
                                                  bool operatorPresent, bool visibleFormFirst) {
  // One verdict per visible text: what refuses the text as a reader sees it
  // refuses any other encoding of it, with the same refusal.
  if (visibleFormFirst) {
    if (const auto visibleText = StrictReading::normalised(text); visibleText != text) {
      const auto plain = judged(visibleText, destination, operatorPresent, false);
      if (!plain && !isEgress(plain.error())) return plain;
    }
  }

  std::string candidate = firstReading(text);
  if (candidate.empty()) return std::unexpected(refusal::Empty{});

  const auto identity = PatientIdentityGuard::assess(candidate);
  if (!identity.isClear()) {
    refusal::IdentityRemains remains{identity.hard};
    remains.codes.insert(remains.codes.end(), identity.soft.begin(), identity.soft.end());
    return std::unexpected(std::move(remains));
  }

  if (PHIRedaction::carriesIdentifier(candidate)) return std::unexpected(refusal::IdentifierRemains{});
  if (auto refused = secondReading(candidate)) return std::unexpected(std::move(*refused));

  const auto verdict = ClinicalEgressGuard::decide(EgressRequest{
      .destination = destination,
      .payload = ClinicalPayload::deidentifiedExcerpt,
      .operatorPresentAtWorkstation = operatorPresent,
      .consentRecorded = true,  // explicit consent was verified before
  });
  if (verdict != EgressVerdict::allow) return std::unexpected(refusal::Egress{std::string(reason(verdict))});
  return candidate;
}

}  // namespace

std::expected<GuardedExcerpt, ExcerptRefusal> issue(std::string_view raw, const std::optional<AgentConsent>& consent,
                                                    const EgressDestination& destination, bool operatorPresent) {
  if (!consent || !consent->isExplicit()) return std::unexpected(refusal::MissingConsent{});

  // An excerpt is always valid UTF-8 (it ends up in JSON bodies and agent
  // prompts): a byte that is not UTF-8 is read as U+FFFD, as received text would be.
  const std::string text = text::isValidUtf8(raw) ? std::string(raw) : text::toUtf8(text::codePoints(raw));

  auto candidate = judged(text, destination, operatorPresent, true);
  if (!candidate) return std::unexpected(std::move(candidate.error()));
  auto digest = PHIRedaction::digest(*candidate);
  return GuardedExcerpt(std::move(*candidate), std::move(digest), destination);
}

}  // namespace kv::ExcerptIssuer
