/*
 * Explains an excerpt refusal caused by an identity or identifier that remains, by locating the
 * words responsible as findings; replaceFindingsWithMarkers then swaps those spans for their
 * markers. Locating runs the identity guard, PHI scrubbing, de-identification and strict
 * examination on several readings of the text: its valid UTF-8 form, its first excerpt reading and
 * its StrictReading-normalised form. OffsetMap carries every spot back to byte offsets in the raw
 * input. When no rule places the refusal, a narrowing search finds the fewest words that are
 * refused on their own. findings::rule turns each rule id into a kind, label and marker.
 */
#include "kv/clinical-guards/excerpt_findings.hpp"

#include <algorithm>

#include "excerpt_reading.hpp"
#include "finding_rules.hpp"
#include "kv/clinical-guards/deidentifier.hpp"
#include "kv/clinical-guards/patient_identity_guard.hpp"
#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/clinical-guards/strict_reading.hpp"
#include "kv/core/text.hpp"
#include "offset_map.hpp"
#include "strict_words.hpp"

namespace kv {

namespace {

using findings::Spot;

// Word ranges of one line, split at blanks.
std::vector<std::pair<std::size_t, std::size_t>> blankSeparated(std::string_view text, std::size_t from,
                                                                std::size_t to) {
  // Separator runs are skipped and produce no ranges; blank-only input gives no words.
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t at = from;
  while (at < to) {
    while (at < to && word_edges::isAsciiSeparator(text[at])) ++at;
    const std::size_t start = at;
    while (at < to && !word_edges::isAsciiSeparator(text[at])) ++at;
    if (at > start) words.emplace_back(start, at);
  }
  return words;
}

// The shortest run of words of `text` that `holds` still accepts, looked for
// line by line and then in the whole text; npos when none is found.
template <typename Holds>
std::pair<std::size_t, std::size_t> narrowest(std::string_view text, const Holds& holds) {
  // Narrows [from, to) to words[lo..hi) and falls back to the whole range when the narrowed window
  // fails.
  const auto narrow = [&](std::size_t from, std::size_t to) -> std::pair<std::size_t, std::size_t> {
    const auto words = blankSeparated(text, from, to);
    if (words.empty()) return {std::string_view::npos, 0};
    const auto window = [&](std::size_t lo, std::size_t hi) {
      return text.substr(words[lo].first, words[hi - 1].second - words[lo].first);
    };
    // The latest first word that keeps it, then the earliest last word.
    std::size_t lo = 0;
    std::size_t high = words.size() - 1;
    while (lo < high) {
      const std::size_t mid = (lo + high + 1) / 2;
      if (holds(window(mid, words.size())))
        lo = mid;
      else
        high = mid - 1;
    }
    // Then the smallest hi above lo with window(lo, hi) accepted; words.size() is kept when only
    // the full tail works.
    std::size_t low = lo + 1;
    std::size_t hi = words.size();
    while (low < hi) {
      const std::size_t mid = (low + hi) / 2;
      if (holds(window(lo, mid)))
        hi = mid;
      else
        low = mid + 1;
    }
    // The searches assume that a wider window is accepted whenever a narrower one is; when that
    // fails, this check returns the whole range instead.
    if (!holds(window(lo, hi))) return {from, to};
    return {words[lo].first, words[hi - 1].second};
  };
  // A single line accepted on its own wins over the whole text.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start && holds(text.substr(start, end - start))) return narrow(start, end);
    start = end + 1;
  }
  // npos means that even the whole text is not accepted.
  if (!holds(text)) return {std::string_view::npos, 0};
  return narrow(0, text.size());
}

// Any code not listed here maps to "estrutura.leito".
std::string_view identityRule(std::string_view code) {
  if (code == "PATIENT_FULL_NAME") return "nome.completo";
  if (code == "PATIENT_NAME") return "nome.paciente";
  if (code == "INITIALS_AGE_DATE" || code == "INITIALS_AGE") return "nome.iniciais_idade";
  return "estrutura.leito";
}

bool hasCode(const PatientIdentityGuard::Assessment& assessment, std::string_view code) {
  return std::find(assessment.hard.begin(), assessment.hard.end(), code) != assessment.hard.end() ||
         std::find(assessment.soft.begin(), assessment.soft.end(), code) != assessment.soft.end();
}

// The identity guard's codes, each at the words that raise it. A name keeps
// its title outside the span, so the marker replaces only the name.
void identitySpots(std::string_view text, std::vector<Spot>& out) {
  // The full text is assessed once to list its codes; each code is then re-assessed on many
  // windows during narrowing.
  const auto assessment = PatientIdentityGuard::assess(text);
  std::vector<std::string> codes = assessment.hard;
  codes.insert(codes.end(), assessment.soft.begin(), assessment.soft.end());
  for (const auto& code : codes) {
    auto [begin, end] =
        narrowest(text, [&](std::string_view window) { return hasCode(PatientIdentityGuard::assess(window), code); });
    if (begin == std::string_view::npos) continue;
    while (end > begin && std::string_view(",;:!?").find(text[end - 1]) != std::string_view::npos) --end;
    const bool name = code == "PATIENT_FULL_NAME" || code == "PATIENT_NAME";
    if (name) {
      // Past the title and any connector after it: "filho de Maria Souza" keeps "filho de".
      const auto words = blankSeparated(text, begin, end);
      // Index 0 is the title. Connector and pair-start words after it are skipped too, but the
      // last word is always kept.
      std::size_t first = 1;
      while (first + 1 < words.size()) {
        const auto key = strict::key(text.substr(words[first].first, words[first].second - words[first].first));
        if (!(strict::roles(key) & (strict::role::connector | strict::role::pairStart))) break;
        ++first;
      }
      if (first < words.size()) begin = words[first].first;
    }
    out.push_back({identityRule(code), begin, end});
  }
}

// Checked in this order, so a replacement holding several tokens takes the first listed rule. An
// empty replacement, as in remove mode, falls through to "numero.sequencia".
std::string_view tokenRule(std::string_view replacement) {
  if (replacement.find("[NOME]") != std::string_view::npos) return "nome.forma";
  if (replacement.find("[CPF]") != std::string_view::npos) return "numero.cpf_forma";
  if (replacement.find("[DATA]") != std::string_view::npos) return "data.forma";
  if (replacement.find("[PRONTUARIO]") != std::string_view::npos) return "numero.prontuario_forma";
  return "numero.sequencia";
}

// What a rewriting took out of `text`: each replaced stretch is a spot.
void rewrittenSpots(std::string_view text, std::string_view rewritten, std::vector<Spot>& out) {
  if (rewritten == text) return;
  const auto map = offsets::OffsetMap::between(text, rewritten);
  for (const auto& segment : map.segments()) {
    // Unchanged segments and pure insertions take nothing out of the source and yield no spot.
    if (segment.same || segment.sourceEnd == segment.sourceBegin) continue;
    const auto replacement = rewritten.substr(segment.targetBegin, segment.targetEnd - segment.targetBegin);
    out.push_back({tokenRule(replacement), segment.sourceBegin, segment.sourceEnd});
  }
}

void mapInto(const std::vector<Spot>& spots, const offsets::OffsetMap& map, std::vector<Spot>& out) {
  for (const auto& spot : spots) {
    const auto [begin, end] = map.toSource(spot.begin, spot.end);
    // Spots that map to an empty source range are dropped.
    if (end > begin) out.push_back({spot.ruleId, begin, end});
  }
}

// Everything the issuer checks after consent, located in `text`.
void locateIn(std::string_view text, std::vector<Spot>& out) {
  // An empty first reading leaves nothing to locate.
  const std::string candidate = excerpt_reading::firstReading(text);
  if (candidate.empty()) return;
  std::vector<Spot> inCandidate;
  identitySpots(candidate, inCandidate);
  // The de-identifier runs only on the normalised reading, and only when that reading differs from
  // the candidate.
  rewrittenSpots(candidate, PHIRedaction::scrub(candidate), inCandidate);

  const std::string visible = StrictReading::normalised(candidate);
  std::vector<Spot> inVisible;
  if (visible != candidate) {
    identitySpots(visible, inVisible);
    rewrittenSpots(visible, DeIdentifier::apply(visible, DeIdentificationMode::substitute).text, inVisible);
    rewrittenSpots(visible, PHIRedaction::scrub(visible), inVisible);
  }
  (void)strict::examineLocated(visible, nullptr, &inVisible);
  // Spots in the normalised reading are mapped to candidate offsets, then every spot is mapped to
  // offsets in text.
  if (visible != candidate) {
    mapInto(inVisible, offsets::OffsetMap::between(candidate, visible), inCandidate);
  } else {
    inCandidate.insert(inCandidate.end(), inVisible.begin(), inVisible.end());
  }
  mapInto(inCandidate, offsets::OffsetMap::between(text, candidate), out);
}

std::vector<Spot> locate(std::string_view raw) {
  // Invalid UTF-8 is re-encoded from its code points, and the spots are mapped back to raw bytes
  // at the end.
  const std::string text = text::isValidUtf8(raw) ? std::string(raw) : text::toUtf8(text::codePoints(raw));
  std::vector<Spot> inText;
  locateIn(text, inText);
  // A second pass over the normalised text catches what shows only after normalising.
  if (const auto visible = StrictReading::normalised(text); visible != text) {
    std::vector<Spot> inVisible;
    locateIn(visible, inVisible);
    mapInto(inVisible, offsets::OffsetMap::between(text, visible), inText);
  }
  if (text == raw) return inText;
  std::vector<Spot> inRaw;
  mapInto(inText, offsets::OffsetMap::between(raw, text), inRaw);
  return inRaw;
}

bool refusedForWhatItSays(const ExcerptRefusal& refused) {
  return std::holds_alternative<refusal::IdentityRemains>(refused) ||
         std::holds_alternative<refusal::IdentifierRemains>(refused);
}

}  // namespace

namespace ExcerptIssuer {

ExplainedIssue issueExplained(std::string_view raw, const std::optional<AgentConsent>& consent,
                              const EgressDestination& destination, bool operatorPresent) {
  ExplainedIssue explained{issue(raw, consent, destination, operatorPresent), {}};
  // Findings stay empty when the excerpt is issued or is refused for another reason.
  if (explained.result || !refusedForWhatItSays(explained.result.error())) return explained;

  auto spots = locate(raw);
  if (spots.empty()) {
    // A refusal no rule could place: the fewest words that are refused alone.
    const auto [begin, end] = narrowest(raw, [&](std::string_view window) {
      const auto again = issue(window, consent, destination, operatorPresent);
      return !again && refusedForWhatItSays(again.error());
    });
    if (begin != std::string_view::npos && end > begin) spots.push_back({"numero.outro", begin, end});
  }
  // Ordered by begin, then end, then rule id. Findings that compare equal are added only once.
  std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) {
    return std::tie(a.begin, a.end, a.ruleId) < std::tie(b.begin, b.end, b.ruleId);
  });
  for (const auto& spot : spots) {
    const auto& rule = findings::rule(spot.ruleId);
    ExcerptFinding finding{std::string(rule.id),    rule.kind, spot.begin, spot.end, std::string(rule.label),
                           std::string(rule.marker)};
    if (std::find(explained.findings.begin(), explained.findings.end(), finding) == explained.findings.end()) {
      explained.findings.push_back(std::move(finding));
    }
  }
  return explained;
}

}  // namespace ExcerptIssuer

MarkerRemedy replaceFindingsWithMarkers(std::string_view raw, const std::vector<ExcerptFinding>& findings) {
  const auto boundary = [&](std::size_t at) {
    // True at the end of raw or on any byte that is not a UTF-8 continuation byte (10xxxxxx), so a
    // span never splits a character.
    return at == raw.size() || (static_cast<unsigned char>(raw[at]) & 0xC0) != 0x80;
  };
  std::vector<const ExcerptFinding*> spans;
  for (const auto& finding : findings) {
    // Empty, out-of-range and mid-character spans are dropped.
    if (finding.begin < finding.end && finding.end <= raw.size() && boundary(finding.begin) && boundary(finding.end)) {
      spans.push_back(&finding);
    }
  }
  // Stable, so among spans with the same begin the earliest in the input supplies the marker.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const ExcerptFinding* a, const ExcerptFinding* b) { return a->begin < b->begin; });
  MarkerRemedy remedy;
  std::size_t copied = 0;
  for (std::size_t k = 0; k < spans.size();) {
    const std::size_t begin = spans[k]->begin;
    std::size_t end = spans[k]->end;
    const std::string& marker = spans[k]->marker;
    // Overlapping spans make one stretch.
    std::size_t next = k + 1;
    while (next < spans.size() && spans[next]->begin < end) end = std::max(end, spans[next++]->end);
    remedy.text.append(raw.substr(copied, begin - copied));
    remedy.text.append(marker);
    ++remedy.replaced;
    copied = end;
    k = next;
  }
  // Copies the text that follows the last replaced stretch.
  remedy.text.append(raw.substr(copied));
  return remedy;
}

std::string_view kindLabel(FindingKind kind) {
  switch (kind) {
    case FindingKind::nome: return "nome";
    case FindingKind::numero: return "número";
    case FindingKind::data: return "data";
    case FindingKind::endereco: return "endereço";
    case FindingKind::contato: return "contato";
    case FindingKind::estrutura: return "estrutura";
  }
  // Reached only for a value outside the listed enumerators.
  return "estrutura";
}

}  // namespace kv
