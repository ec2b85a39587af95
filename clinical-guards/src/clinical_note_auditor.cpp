/*
 * Audits a clinical note draft and returns its issues with the most severe first. The text is
 * trimmed and brought to composed form; an empty result gives a single blocking issue and nothing
 * else. Otherwise four safety labels are checked twice: once for presence anywhere in the note,
 * and once for a line that pairs a label with the unfilled marker. Both checks raise blocking
 * issues. Lines carrying review markers and "## " sections with no content raise warnings. An
 * information issue about professional signature is always added, so a non-empty note is
 * structurally complete only when it has no warning or blocking issue.
 */
#include "kv/clinical-guards/clinical_note_auditor.hpp"

#include <algorithm>
#include <array>

#include "kv/core/text.hpp"

namespace kv {

namespace {

// Matched as exact, case-sensitive substrings of the composed note.
constexpr std::array<std::string_view, 4> safetyLabels = {
    "Idade/faixa etária:", "Peso atual (kg):", "Alergias e reação:", "Função renal/hepática relevante:"};

// Matched against the lowercased line. Most markers lack a closing bracket, so any bracketed text
// that begins this way counts.
constexpr std::array<std::string_view, 6> reviewMarkers = {"[não atualizado", "[não informado]", "[revisão",
                                                           "[preencher",      "[pendente",       "[estável"};

constexpr std::string_view unfilledMarker = "[não informado]";
// Caps how many empty headings the message names, not how many are detected.
constexpr std::size_t listedEmptySections = 4;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string joined(const std::vector<std::string_view>& parts, std::string_view separator) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += separator;
    result += parts[i];
  }
  return result;
}

// A "## " heading is empty when the next heading of any level, or the end of
// the text, comes before any line with content.
std::vector<std::string_view> emptySectionHeadings(const std::vector<std::string_view>& lines) {
  std::vector<std::string_view> empty;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = text::trimWhitespace(lines[i]);
    if (!line.starts_with("## ")) continue;
    bool hasContent = false;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      const std::string_view next = text::trimWhitespaceAndNewlines(lines[j]);
      if (next.starts_with("#")) break;
      if (!next.empty()) {
        hasContent = true;
        break;
      }
    }
    if (!hasContent) empty.push_back(line.substr(3));
  }
  return empty;
}

}  // namespace

// Only 0, 1 and 2 map to a severity; every other value gives nullopt.
std::optional<ClinicalNoteAuditSeverity> clinicalNoteAuditSeverity(int rawValue) {
  switch (rawValue) {
    case 0: return ClinicalNoteAuditSeverity::information;
    case 1: return ClinicalNoteAuditSeverity::warning;
    case 2: return ClinicalNoteAuditSeverity::blocking;
    default: return std::nullopt;
  }
}

std::string_view caseName(ClinicalNoteAuditSeverity severity) {
  switch (severity) {
    case ClinicalNoteAuditSeverity::information: return "information";
    case ClinicalNoteAuditSeverity::warning: return "warning";
    case ClinicalNoteAuditSeverity::blocking: return "blocking";
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

// An empty issue list also counts as complete.
bool ClinicalNoteAuditReport::isStructurallyComplete() const {
  return std::ranges::all_of(issues, [](const ClinicalNoteAuditIssue& issue) {
    return issue.severity == ClinicalNoteAuditSeverity::information;
  });
}

// Relies on the same enumerator ordering that the descending sort in audit uses.
ClinicalNoteAuditSeverity ClinicalNoteAuditReport::highestSeverity() const {
  auto highest = ClinicalNoteAuditSeverity::information;
  for (const auto& issue : issues) highest = std::max(highest, issue.severity);
  return highest;
}

namespace ClinicalNoteAuditor {

ClinicalNoteAuditReport audit(std::string_view text) {
  using enum ClinicalNoteAuditSeverity;
  // Composed form, so that a decomposed "ã" still matches labels and markers.
  const std::string note = text::nfc(text::trimWhitespaceAndNewlines(text));
  // The empty case returns at once, without the signature issue.
  if (note.empty()) return {{{"EMPTY_NOTE", blocking, "O rascunho está vazio."}}};

  std::vector<ClinicalNoteAuditIssue> issues;
  const std::vector<std::string_view> lines = text::splitLines(note);

  std::vector<std::string_view> missing;
  for (const auto label : safetyLabels) {
    if (!contains(note, label)) missing.push_back(label);
  }
  if (!missing.empty()) {
    issues.push_back({"MISSING_SAFETY_BLOCK", blocking, "Bloco pediátrico incompleto: " + joined(missing, ", ") + "."});
  }

  std::vector<std::string_view> unreported;
  // A label counts as unreported when a single line holds both the label and the unfilled marker.
  for (const auto label : safetyLabels) {
    const bool unfilled = std::ranges::any_of(
        lines, [&](std::string_view line) { return contains(line, label) && contains(line, unfilledMarker); });
    if (unfilled) unreported.push_back(label);
  }
  if (!unreported.empty()) {
    issues.push_back({"UNREPORTED_SAFETY_FIELDS", blocking,
                      "Há campos pediátricos não informados: " + joined(unreported, ", ") + "."});
  }

  // Counts lines, not markers: a line holding two markers adds 1.
  const auto markedLines = std::ranges::count_if(lines, [](std::string_view line) {
    const std::string lower = text::lowercased(line);
    return std::ranges::any_of(reviewMarkers, [&](std::string_view marker) { return contains(lower, marker); });
  });
  if (markedLines > 0) {
    issues.push_back({"UNRESOLVED_MARKERS", warning,
                      "Existem " + std::to_string(markedLines) + " marcadores de revisão entre colchetes."});
  }

  std::vector<std::string_view> emptySections = emptySectionHeadings(lines);
  if (!emptySections.empty()) {
    // Only the first four empty headings, in note order, are named.
    emptySections.resize(std::min(emptySections.size(), listedEmptySections));
    issues.push_back({"EMPTY_SECTIONS", warning, "Seções sem conteúdo: " + joined(emptySections, "; ") + "."});
  }

  issues.push_back({"HUMAN_SIGNATURE_REQUIRED", information,
                    "Auditoria estrutural não substitui revisão, identificação e assinatura profissional."});

  // Descending and stable, so blocking issues come first and issues of equal severity keep the
  // order they were added; the signature issue therefore ends up last.
  std::ranges::stable_sort(issues, std::ranges::greater{}, &ClinicalNoteAuditIssue::severity);
  return {std::move(issues)};
}

}  // namespace ClinicalNoteAuditor

}  // namespace kv
