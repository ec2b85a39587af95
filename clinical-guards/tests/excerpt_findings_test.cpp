/*
 * Tests ExcerptIssuer::issueExplained, which returns the issue result along with the findings
 * behind a refusal. Each finding carries a rule id, a kind, a byte range [begin, end) into the raw
 * text, a description and a marker. The tests check which span each rule marks, that a verdict
 * matches plain issue() on the shared disguised cases, that refusals over consent or emptiness
 * carry no findings, and that cutting a span silences its rule. They also check that
 * replaceFindingsWithMarkers gives text that is not refused again for its markers.
 */
#include "kv/clinical-guards/excerpt_findings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "privacy_cases.hpp"

namespace kv {
namespace {

// The statement is the required one and is granted, so every call through explain passes the
// consent check.
const AgentConsent consent{true, std::string(AgentConsent::requiredStatement)};
const EgressDestination cursor = destination::LocalProvider{"cursor"};

// Consent, the local provider and the operator's presence are all fixed here, so only the text
// decides the outcome.
ExplainedIssue explain(std::string_view raw) { return ExcerptIssuer::issueExplained(raw, consent, cursor, true); }

// Offsets are bytes into raw. substr throws out_of_range if begin is past the end.
std::string spanOf(std::string_view raw, const ExcerptFinding& finding) {
  return std::string(raw.substr(finding.begin, finding.end - finding.begin));
}

struct Located {
  std::string_view text;
  std::string_view ruleId;
  std::string_view span;  // what the physician wrote that the finding marks
};

void PrintTo(const Located& c, std::ostream* out) { *out << c.ruleId << ": " << c.text; }

class LocatedTest : public testing::TestWithParam<Located> {};

// The wanted rule and span only has to appear among the findings; other findings may also be
// present.
TEST_P(LocatedTest, MarksWhatThePhysicianWrote) {
  const auto& c = GetParam();
  const auto explained = explain(c.text);
  ASSERT_FALSE(explained.result.has_value());
  std::vector<std::string> seen;
  for (const auto& finding : explained.findings) seen.push_back(finding.ruleId + "=" + spanOf(c.text, finding));
  const auto wanted = std::string(c.ruleId) + "=" + std::string(c.span);
  EXPECT_NE(std::find(seen.begin(), seen.end(), wanted), seen.end()) << testing::PrintToString(seen);
}

// Some rules mark the label with the value (nome.resto, numero.prontuario, numero.documento) and
// others only the value. Zero-width spaces and the U+2010 hyphen stay inside the marked span.
INSTANTIATE_TEST_SUITE_P(
    Rules, LocatedTest,
    testing::Values(Located{"Paciente Maria Souza, febre há 2 dias", "nome.completo", "Maria Souza"},
                    Located{"PACIENTE MARIA SOUZA, febre", "nome.titulo", "MARIA SOUZA"},
                    Located{"avó Maria Souza trouxe a criança", "nome.parentesco", "Maria Souza"},
                    Located{"de nome Ana Lima, febre", "nome.rotulo", "Ana Lima"},
                    Located{"Paciente: Ana Souza\u2010Lima, febre", "nome.resto", "Paciente: Ana Souza\u2010Lima"},
                    Located{"CPF 123 456 789 09", "numero.cpf", "123 456 789 09"},
                    Located{"ligar 9 8765 4321 à noite", "contato.celular", "9 8765 4321"},
                    Located{"nascido em 1 2 2020, a termo", "data.numerica", "1 2 2020"},
                    Located{"internado em 3 de maio de 2020", "data.extenso", "3 de maio de 2020"},
                    Located{"cirurgia em maio de 2020", "data.mes_ano", "maio de 2020"},
                    Located{"matrícula: 4521, retorno", "numero.prontuario", "matrícula: 4521"},
                    Located{"RG 12345 anexado", "numero.documento", "RG 12345"},
                    Located{"e-mail maria.souza@exemplo.com.br", "contato.email", "maria.souza@exemplo.com.br"},
                    Located{"mora na Rua das Flores, 123, Centro", "endereco.logradouro", "Rua das Flores, 123"},
                    Located{"CPF 123\u200B.456\u200B.789\u200B-09", "numero.cpf_forma",
                            "123\u200B.456\u200B.789\u200B-09"},
                    Located{"J.S., 4 anos, febre", "nome.iniciais_idade", "J.S., 4 anos"}));

// Clean text is issued with no findings. For each disguised case, explain must reach the same
// verdict and error as issue(), and every refusal needs at least one finding.
TEST(ExcerptFindingsTest, IssuedTextHasNoFindingsAndKeepsTheVerdictOfIssue) {
  const auto explained = explain("Febre há 3 dias, dipirona 15 mg/kg 6/6h.");
  ASSERT_TRUE(explained.result.has_value());
  EXPECT_TRUE(explained.findings.empty());
  for (const auto& c : privacy_cases::disguised()) {
    const auto plain = ExcerptIssuer::issue(c.text, consent, cursor, true);
    const auto again = explain(c.text);
    ASSERT_EQ(plain.has_value(), again.result.has_value()) << c.text;
    if (!plain) {
      EXPECT_EQ(plain.error(), again.result.error()) << c.text;
      EXPECT_FALSE(again.findings.empty()) << c.text;
    }
  }
}

// Consent is checked before the text, so that refusal carries no findings. The text with U+3164
// between spaces counts as empty.
TEST(ExcerptFindingsTest, ConsentAndEmptyRefusalsCarryNoFindings) {
  const auto noConsent = ExcerptIssuer::issueExplained("Paciente Maria Souza", std::nullopt, cursor, true);
  ASSERT_FALSE(noConsent.result.has_value());
  EXPECT_TRUE(noConsent.findings.empty());
  const auto empty = explain(" \u3164 ");
  ASSERT_FALSE(empty.result.has_value());
  EXPECT_TRUE(empty.findings.empty());
}

// Every disguised case: cut out each finding's span and issue again; that rule
// no longer finds anything there.
TEST(ExcerptFindingsTest, CuttingASpanRemovesItsFinding) {
  for (const auto& c : privacy_cases::disguised()) {
    const auto explained = explain(c.text);
    for (const auto& finding : explained.findings) {
      std::string cut(c.text);
      cut.erase(finding.begin, finding.end - finding.begin);
      const auto again = explain(cut);
      for (const auto& later : again.findings) {
        // After the cut, the old begin is where the text joins. A finding of the same rule whose
        // range covers that point means the cut did not remove it.
        const bool sameRuleThere =
            later.ruleId == finding.ruleId && later.begin <= finding.begin && finding.begin <= later.end;
        EXPECT_FALSE(sameRuleThere) << c.text << " | cut " << finding.ruleId << " -> " << cut;
      }
    }
  }
}

// The remedy: a text whose findings became markers is not refused again for them.
TEST(ExcerptFindingsTest, MarkersAreNotRefusedAgain) {
  for (const auto& c : privacy_cases::disguised()) {
    const auto explained = explain(c.text);
    const auto remedy = replaceFindingsWithMarkers(c.text, explained.findings);
    const auto again = explain(remedy.text);
    for (const auto& later : again.findings) {
      const auto span = remedy.text.substr(later.begin, later.end - later.begin);
      // A later finding is tolerated only if its span holds more than a lone bracketed marker.
      const bool onlyMarker = span.starts_with('[') && span.ends_with(']') && span.find(' ') == std::string::npos;
      EXPECT_FALSE(onlyMarker) << c.text << " -> " << remedy.text << " " << later.ruleId;
    }
  }
}

TEST(ExcerptFindingsTest, ReplacesOnlyTheSpans) {
  const std::string raw = "Paciente Maria Souza, CPF 123 456 789 09.";
  // "Paciente " is 9 bytes, so 9 to 20 covers the 11-byte name. The CPF runs from 26 to 40 in this
  // 41-byte text. The third finding overlaps the second and the fourth ends past the text, so both
  // are skipped and replaced is 2.
  std::vector<ExcerptFinding> findings = {
      {"nome.titulo", FindingKind::nome, 9, 20, "Nome após título", "[NOME]"},
      {"numero.cpf", FindingKind::numero, 26, 40, "CPF com dígitos separados", "[CPF]"},
      {"numero.cpf", FindingKind::numero, 30, 33, "CPF com dígitos separados", "[CPF]"},  // inside the first
      {"numero.outro", FindingKind::numero, 5, 500, "Identificador", "[DOCUMENTO]"},      // outside the text
  };
  const auto remedy = replaceFindingsWithMarkers(raw, findings);
  EXPECT_EQ(remedy.text, "Paciente [NOME], CPF [CPF].");
  EXPECT_EQ(remedy.replaced, 2u);
  // Kind labels are the accented Portuguese words.
  EXPECT_EQ(kindLabel(FindingKind::numero), "número");
  EXPECT_EQ(kindLabel(FindingKind::endereco), "endereço");
}

}  // namespace
}  // namespace kv
