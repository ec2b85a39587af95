/*
 * Tests the clinical note auditor: how severity maps to and from raw values and how severities
 * order, the completeness and highest severity a report derives, and audit() on Portuguese
 * pediatric notes. Each audit test passes a note string and compares issue codes and messages word
 * for word, so any change to a message's wording breaks these tests. The helpers codes and find
 * read only report.issues. The order checks therefore depend on audit() sorting its issues by
 * severity while keeping the order in which equal-severity issues were added.
 */
#include "kv/clinical-guards/clinical_note_auditor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using enum ClinicalNoteAuditSeverity;

// All four pediatric safety fields are filled here, so appending this block keeps
// MISSING_SAFETY_BLOCK and UNREPORTED_SAFETY_FIELDS away and isolates the finding a case is about.
const std::string kSafetyBlock =
    "Idade/faixa etária: 4 anos\n"
    "Peso atual (kg): 16\n"
    "Alergias e reação: nega\n"
    "Função renal/hepática relevante: sem alterações\n";

// This information-level reminder is expected on every non-empty note, and it is the only issue a
// complete note gets.
const char* const kSignature = "Auditoria estrutural não substitui revisão, identificação e assinatura profissional.";

std::vector<std::string> codes(const ClinicalNoteAuditReport& report) {
  std::vector<std::string> result;
  for (const auto& issue : report.issues) result.push_back(issue.code);
  return result;
}

// Returns the first issue with this code, or null when there is none. The pointer aims into
// report.issues, so it is valid only while that report lives.
const ClinicalNoteAuditIssue* find(const ClinicalNoteAuditReport& report, std::string_view code) {
  for (const auto& issue : report.issues) {
    if (issue.code == code) return &issue;
  }
  return nullptr;
}

// Raw values 0 to 2 map in order, and values outside that range on either side give nullopt rather
// than clamping.
TEST(ClinicalNoteAuditSeverity, HasOrderedRawValuesAndCaseNames) {
  EXPECT_EQ(clinicalNoteAuditSeverity(0), information);
  EXPECT_EQ(clinicalNoteAuditSeverity(1), warning);
  EXPECT_EQ(clinicalNoteAuditSeverity(2), blocking);
  EXPECT_EQ(clinicalNoteAuditSeverity(3), std::nullopt);
  EXPECT_EQ(clinicalNoteAuditSeverity(-1), std::nullopt);
  EXPECT_LT(information, warning);
  EXPECT_LT(warning, blocking);
  EXPECT_EQ(caseName(information), "information");
  EXPECT_EQ(caseName(warning), "warning");
  EXPECT_EQ(caseName(blocking), "blocking");
}

// A report with no issues is complete and reports information as its highest severity. A warning
// makes the report incomplete, while an information issue alone does not, as the complete-note
// test shows.
TEST(ClinicalNoteAuditReport, DerivesCompletenessAndHighestSeverity) {
  const ClinicalNoteAuditReport none{};
  EXPECT_TRUE(none.isStructurallyComplete());
  EXPECT_EQ(none.highestSeverity(), information);
  const ClinicalNoteAuditReport warned{{{"A", information, "a"}, {"B", warning, "b"}}};
  EXPECT_FALSE(warned.isStructurallyComplete());
  EXPECT_EQ(warned.highestSeverity(), warning);
}

TEST(ClinicalNoteAuditor, AnEmptyNoteGetsOnlyTheEmptyNoteIssue) {
  // Blank text includes U+2028 and U+00A0, not only ASCII whitespace. An empty note yields exactly
  // one issue, with no safety-block issue and no signature reminder.
  for (const char* text : {"", " \n\t\r\n ", "\u2028\u00A0"}) {
    const auto report = ClinicalNoteAuditor::audit(text);
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0], (ClinicalNoteAuditIssue{"EMPTY_NOTE", blocking, "O rascunho está vazio."}));
    EXPECT_FALSE(report.isStructurallyComplete());
    EXPECT_EQ(report.highestSeverity(), blocking);
  }
}

TEST(ClinicalNoteAuditor, ACompleteNoteOnlyGetsTheSignatureReminder) {
  // Leading blank lines, a ### subheading after the content of Exame físico, and a blank line
  // before Alta all still leave every section counted as filled.
  const auto report = ClinicalNoteAuditor::audit("\n\n## Identificação\n" + kSafetyBlock +
                                                 "## Exame físico\nBEG, corado.\n### Detalhe\n## Conduta\n\nAlta.\n");
  ASSERT_EQ(report.issues.size(), 1u);
  EXPECT_EQ(report.issues[0], (ClinicalNoteAuditIssue{"HUMAN_SIGNATURE_REQUIRED", information, kSignature}));
  EXPECT_TRUE(report.isStructurallyComplete());
  EXPECT_EQ(report.highestSeverity(), information);
}

TEST(ClinicalNoteAuditor, ReportsEachFindingWithItsMessage) {
  struct Case {
    std::string note;
    const char* code;
    const char* message;
  };
  // Labels are matched with their exact case and colon, so the lowercase labels and "Alergias e
  // reação nega" count as missing. Missing and unreported labels are listed once each, in block
  // order: the duplicated Idade line appears once, ahead of Alergias. A filled copy of a field
  // elsewhere does not hide its unreported copy. The marker count covers recognised markers, not
  // every bracketed group. A section followed by a # title or a ### heading still counts as empty.
  // The tab-led line and the "##Plano" line are not listed as sections.
  const Case cases[] = {
      {"Idade/faixa etária: 4 anos\nFunção renal/hepática relevante: ok", "MISSING_SAFETY_BLOCK",
       "Bloco pediátrico incompleto: Peso atual (kg):, Alergias e reação:."},
      {"idade/faixa etária: 4\npeso atual (kg): 16\nAlergias e reação nega\nFunção renal/hepática relevante: ok",
       "MISSING_SAFETY_BLOCK",
       "Bloco pediátrico incompleto: Idade/faixa etária:, Peso atual (kg):, Alergias e reação:."},
      {kSafetyBlock + "Peso atual (kg): [não informado]", "UNREPORTED_SAFETY_FIELDS",
       "Há campos pediátricos não informados: Peso atual (kg):."},
      {"Alergias e reação: [não informado]\nIdade/faixa etária: [não informado]\nIdade/faixa etária: [NÃO "
       "informado]\n" +
           kSafetyBlock,
       "UNREPORTED_SAFETY_FIELDS", "Há campos pediátricos não informados: Idade/faixa etária:, Alergias e reação:."},
      {kSafetyBlock + "Peso atual (kg): [não informado]", "UNRESOLVED_MARKERS",
       "Existem 1 marcadores de revisão entre colchetes."},
      {kSafetyBlock + "[NÃO ATUALIZADO em 01/02]\nHb [revisão] [pendente]\n[Preencher]\n[estável?]",
       "UNRESOLVED_MARKERS", "Existem 4 marcadores de revisão entre colchetes."},
      {kSafetyBlock + "## Exame físico\n## Conduta\n\n   \n## Plano", "EMPTY_SECTIONS",
       "Seções sem conteúdo: Exame físico; Conduta; Plano."},
      {kSafetyBlock + "## A\n## B\n# Título\n## C\n### D\n## E\n## F\n\t## G \n", "EMPTY_SECTIONS",
       "Seções sem conteúdo: A; B; C; E."},
      {kSafetyBlock + "  ## Conduta  \n##Plano\n", "EMPTY_SECTIONS", "Seções sem conteúdo: Conduta."},
  };
  // Each case checks only that its own code is present with that message. Other issues may also be
  // in the report.
  for (const auto& c : cases) {
    const auto report = ClinicalNoteAuditor::audit(c.note);
    const auto* issue = find(report, c.code);
    ASSERT_NE(issue, nullptr) << c.code << " in:\n" << c.note;
    EXPECT_EQ(issue->message, c.message) << c.note;
  }
}

// These notes must stay free of unreported-field and empty-section issues. notes[2] is left out of
// the marker checks below because it carries a bracketed "[não informado]".
TEST(ClinicalNoteAuditor, KeepsFilledFieldsMarkerFreeLinesAndFilledSectionsQuiet) {
  const std::string notes[] = {
      kSafetyBlock + "## Conduta\nManter.\n##Plano",
      kSafetyBlock + "Sem pendências [ok] [não]\nnão informado sem colchetes",
      kSafetyBlock + "[não informado] fora de um campo do bloco\n## Conduta\n  texto",
  };
  for (const auto& note : notes) {
    const auto report = ClinicalNoteAuditor::audit(note);
    EXPECT_EQ(find(report, "UNREPORTED_SAFETY_FIELDS"), nullptr) << note;
    EXPECT_EQ(find(report, "EMPTY_SECTIONS"), nullptr) << note;
  }
  EXPECT_EQ(find(ClinicalNoteAuditor::audit(notes[0]), "UNRESOLVED_MARKERS"), nullptr);
  EXPECT_EQ(find(ClinicalNoteAuditor::audit(notes[1]), "UNRESOLVED_MARKERS"), nullptr);
}

TEST(ClinicalNoteAuditor, SortsBySeverityKeepingTheOrderOfAddition) {
  // Three safety fields are missing, weight is marked as not reported (which is also a marker),
  // and Conduta is empty. This produces one issue of each kind, in severity order.
  const auto report = ClinicalNoteAuditor::audit("Peso atual (kg): [não informado]\n## Conduta\n");
  EXPECT_EQ(codes(report),
            (std::vector<std::string>{"MISSING_SAFETY_BLOCK", "UNREPORTED_SAFETY_FIELDS", "UNRESOLVED_MARKERS",
                                      "EMPTY_SECTIONS", "HUMAN_SIGNATURE_REQUIRED"}));
  EXPECT_EQ(report.highestSeverity(), blocking);
  EXPECT_FALSE(report.isStructurallyComplete());

  const auto warned = ClinicalNoteAuditor::audit(kSafetyBlock + "## Conduta\n[pendente]");
  EXPECT_EQ(codes(warned), (std::vector<std::string>{"UNRESOLVED_MARKERS", "HUMAN_SIGNATURE_REQUIRED"}));
  EXPECT_EQ(warned.highestSeverity(), warning);
}

// \r, U+2028, U+0085, \r\n and U+2029 all end lines. Labels written with combining accents match
// the precomposed labels, so no MISSING_SAFETY_BLOCK is reported. Plano is followed by "ok", so
// only Conduta is empty.
TEST(ClinicalNoteAuditor, AcceptsEveryUnicodeLineBreakAndDecomposedAccents) {
  const std::string decomposedBlock =
      "Idade/faixa eta\u0301ria: 4\rPeso atual (kg): [na\u0303o informado]\u2028Alergias e reac\u0327a\u0303o: nega"
      "\u0085Função renal/hepática relevante: ok\r\n## Conduta\u2029## Plano\nok";
  const auto report = ClinicalNoteAuditor::audit(decomposedBlock);
  EXPECT_EQ(codes(report), (std::vector<std::string>{"UNREPORTED_SAFETY_FIELDS", "UNRESOLVED_MARKERS", "EMPTY_SECTIONS",
                                                     "HUMAN_SIGNATURE_REQUIRED"}));
  EXPECT_EQ(find(report, "EMPTY_SECTIONS")->message, "Seções sem conteúdo: Conduta.");
}

// These bytes are not valid UTF-8, yet audit still returns a full report. Only the first and last
// codes are pinned.
TEST(ClinicalNoteAuditor, NeverFailsOnInvalidText) {
  const auto report = ClinicalNoteAuditor::audit("\xFF\xFE ## \xC3\n## \xE2\x82");
  EXPECT_EQ(report.issues.front().code, "MISSING_SAFETY_BLOCK");
  EXPECT_EQ(report.issues.back().code, "HUMAN_SIGNATURE_REQUIRED");
}

}  // namespace
}  // namespace kv
