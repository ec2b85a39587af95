/*
 * Checks the excerpt issuer against disguised identifiers and ordinary notes, using parameterized
 * gtest suites. Every test calls ExcerptIssuer through two helpers that fix one consent and one
 * destination: issue returns the result alone, and explain also returns the rule findings behind a
 * refusal. Disguised cases must be refused in NFC and NFD alike, and ordinary notes must be
 * issued. Each rule of the second reading is tied to a case that fires it. The final tests cut or
 * mask the reported spans and explain again, checking that findings point at the bytes they name
 * and that markers are not flagged for what they replaced.
 */
#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <set>
#include <string>

#include "../src/finding_rules.hpp"
#include "kv/clinical-guards/excerpt_findings.hpp"
#include "kv/core/text.hpp"
#include "principle_cases.hpp"
#include "privacy_cases.hpp"

namespace kv {
namespace {

// Built from the type's own required statement and shared by every call below, so results differ
// only by the text given.
const AgentConsent consent{true, std::string(AgentConsent::requiredStatement)};
const EgressDestination cursor = destination::LocalProvider{"cursor"};

// Both helpers pass the same consent, destination and flag. issue yields a std::expected, while
// explain yields an ExplainedIssue whose result and findings fields the rule tests read.
auto issue(std::string_view raw) { return ExcerptIssuer::issue(raw, consent, cursor, true); }
ExplainedIssue explain(std::string_view raw) { return ExcerptIssuer::issueExplained(raw, consent, cursor, true); }

std::string normalForm(std::string_view text, bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  const auto* normalizer =
      icu::Normalizer2::getInstance(nullptr, "nfc", compose ? UNORM2_COMPOSE : UNORM2_DECOMPOSE, status);
  std::string out;
  // The sink appends ICU's UTF-8 output to out as it is written.
  icu::StringByteSink<std::string> sink(&out);
  normalizer->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, status);
  return out;
}

// Collapses a result to "issued" or to the refusal's variant index as a string, so refusals of the
// same alternative compare equal even when their labels differ: IdentityRemains with PATIENT_NAME
// and with PATIENT_FULL_NAME give the same verdict.
std::string verdict(const std::expected<GuardedExcerpt, ExcerptRefusal>& result) {
  if (result) return "issued";
  return std::to_string(result.error().index());
}

class PrincipleTest : public testing::TestWithParam<principle_cases::Case> {};

// Refused, in composed and decomposed form alike; the plain twin is refused or
// de-identified by the first reading.
TEST_P(PrincipleTest, DisguisedFormIsRefusedLikeItsTwin) {
  const auto& c = GetParam();
  const auto result = issue(c.text);
  // gtest evaluates the streamed message only when the assertion fails, that is, only when result
  // holds a value, so the dereference is reached only then.
  ASSERT_FALSE(result.has_value()) << "crossed as: " << result->text();
  // Each Unicode form is refused alike, unless the first reading de-identifies that form.
  for (const auto& form : {normalForm(c.text, true), normalForm(c.text, false)}) {
    const auto again = issue(form);
    // A form issued with text equal to its trimmed input has crossed whole and falls through to
    // the comparison, where "issued" never matches a refusal index. A form issued with altered
    // text was de-identified by the first reading and is skipped.
    if (again && again->text() != text::trimWhitespaceAndNewlines(form)) continue;
    EXPECT_EQ(verdict(again), verdict(result)) << form;
  }
  // A case with an empty twin checks only the disguised text and its two forms.
  if (c.twin.empty()) return;
  const auto twin = issue(c.twin);
  // Passes when the twin is refused, or issued with text that differs from its trimmed self. It
  // fails only when the twin crosses unchanged.
  EXPECT_TRUE(!twin || twin->text() != text::trimWhitespaceAndNewlines(c.twin)) << "twin crossed whole: " << c.twin;
}

// Appending the index keeps names unique even though many cases share a family. gtest accepts only
// letters, digits and underscores in parameter names, so each family must keep to those.
std::string caseName(const testing::TestParamInfo<principle_cases::Case>& info) {
  return std::string(info.param.family) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Families, PrincipleTest, testing::ValuesIn(principle_cases::disguised()), caseName);

class OrdinaryNoteTest : public testing::TestWithParam<std::string_view> {};

// Each clean note must be issued both as written and in NFD, where precomposed accents split into
// base letters plus combining marks.
TEST_P(OrdinaryNoteTest, CrossesComposedAndDecomposed) {
  const auto text = GetParam();
  EXPECT_EQ(verdict(issue(text)), "issued");
  EXPECT_EQ(verdict(issue(normalForm(text, false))), "issued");
}

INSTANTIATE_TEST_SUITE_P(Clean, OrdinaryNoteTest, testing::ValuesIn(principle_cases::clean()));

struct RuleCase {
  std::string_view ruleId;
  std::string_view text;
};

// gtest calls this to print a RuleCase parameter in failure output.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.ruleId << ": " << c.text; }

// One case per rule of the second reading: switching the rule off fails its case.
const std::vector<RuleCase>& ruleCases() {
  // Each entry pairs a rule id from findings::rules() with a text that fires it. The escapes build
  // the shape variants, such as zero-width spaces between CPF digit groups for numero.cpf_forma,
  // or a fullwidth colon after Paciente for nome.forma.
  static const std::vector<RuleCase> cases = {
      {"nome.completo", "Paciente Maria Souza, febre"},
      {"nome.paciente", "Paciente Joana refere febre"},
      {"nome.iniciais_idade", "J.S., 4 anos, febre"},
      {"estrutura.leito", "Leito 12, febre"},
      {"nome.forma", "Paciente\uFF1AMaria Souza, febre"},
      {"numero.cpf_forma", "CPF 123\u200B.456\u200B.789\u200B-09"},
      {"data.forma", "nascido em 01\u221502\u22152020"},
      {"numero.prontuario_forma", "prontu\u00E1rio\u200B 12345"},
      {"numero.sequencia", "conta 1\u200B2\u200B3\u200B4\u200B5\u200B6\u200B7"},
      {"nome.titulo", "PACIENTE MARIA SOUZA, febre"},
      {"nome.parentesco", "avó Stella trouxe a criança"},
      {"nome.rotulo", "Titular do plano: Wellington Amaral Camargo."},
      {"nome.lexico", "maria souza, 3 anos, febre"},
      {"nome.saudacao", "Olá Severina, como passou a noite?"},
      {"nome.verbo", "Severina apresentou febre ontem."},
      {"nome.idade", "Severina, 50 anos, dor torácica."},
      {"nome.desconhecido", "encaminhada por Xarlyzon Quendrix ontem"},
      {"nome.resto", "Paciente: Ana Souza\u2010Lima, febre"},
      {"numero.prontuario_resto", "prontuário 12 345 na ficha"},
      {"numero.prontuario", "Prontuário médico nº 12345"},
      {"numero.documento", "RG 12345 anexado"},
      {"numero.cpf", "CPF 123 456 789 09"},
      {"numero.espalhado", "cartão 7001 2345 6789 012"},
      {"contato.celular", "ligar para 98 12 21 84 5"},
      {"contato.telefone_rotulo", "tel: 3456 78 90"},
      {"contato.telefone_fixo", "ligar 3234 5678 à tarde"},
      {"data.numerica", "nascido em 1 2 2020, a termo"},
      {"data.ano_curto", "Ecocardio 18/02/15: FE 60%."},
      {"data.mes_ano", "cirurgia em maio de 2020"},
      {"data.extenso", "internado em 3 de maio de 2020"},
      {"data.compacta", "Internado em 15MAI2020 por pneumonia."},
      {"data.romana", "Cirurgia em 3-V-2020."},
      {"data.por_extenso", "Nascido no dia 3 do 5 de 2020."},
      {"data.dia_mes", "DN 03/05, a termo."},
      {"data.titulo", "12/03: febre e tosse"},
      {"numero.placa", "placa do carro ABC1D23"},
      {"numero.letras", "CPF 323.O57.9O7-O8"},
      {"numero.simbolos", "celular 98\U0001F600 12\U0001F600 21\U0001F600 84\U0001F600 5"},
      {"numero.extenso", "telefone nove oito sete seis cinco quatro três dois um"},
      {"contato.email", "e-mail maria.souza@exemplo.com.br"},
      {"endereco.logradouro", "mora na Rua das Flores, 123, Centro"},
      {"estrutura.hl7", "PID|1||9215373^^^HOSP^MR||FARIAS^BENICIO||20230925|M"},
      {"estrutura.json", "[{\"nome_completo\":\"Esther Vasconcelos Queiroz\"}]"},
      {"estrutura.tabela", "nome\tleito\nBenício Farias\t12"},
      {"estrutura.chave_valor", "Endereço: SQN 208"},
      {"contato.url", "perfil instagram.com/maria.souza.77"},
      {"contato.perfil", "me segue no @maria_souza77"},
      {"endereco.unidade", "Mora na Q. 17 L. 13, Setor Sul."},
      {"endereco.rural", "Mora no Sítio Boa Esperança, zona rural."},
  };
  return cases;
}

class RuleTest : public testing::TestWithParam<RuleCase> {};

// The text must be refused, and at least one finding must carry the case's rule id. Other rules
// may fire on the same text without failing the test.
TEST_P(RuleTest, FindsItsCase) {
  const auto& c = GetParam();
  const auto explained = explain(c.text);
  ASSERT_FALSE(explained.result.has_value());
  std::vector<std::string> seen;
  for (const auto& finding : explained.findings) seen.push_back(finding.ruleId);
  EXPECT_NE(std::find(seen.begin(), seen.end(), c.ruleId), seen.end()) << testing::PrintToString(seen);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleTest, testing::ValuesIn(ruleCases()));

// Checks one direction only: each rule id is unique, has a label, and has a case, except
// numero.outro. A case naming an id that no rule has fails in RuleTest instead, because no finding
// can carry that id.
TEST(PrincipleRulesTest, EveryRuleHasACaseAndALabel) {
  std::set<std::string_view> covered;
  for (const auto& c : ruleCases()) covered.insert(c.ruleId);
  std::set<std::string_view> ids;
  for (const auto& rule : findings::rules()) {
    EXPECT_TRUE(ids.insert(rule.id).second) << "twice: " << rule.id;
    EXPECT_FALSE(rule.label.empty()) << rule.id;
    if (rule.id != "numero.outro") {
      EXPECT_TRUE(covered.contains(rule.id)) << "no case: " << rule.id;
    }
  }
}

// The views point into function-local static tables and string literals, so they stay valid after
// this function returns.
std::vector<std::string_view> everyRefusedText() {
  std::vector<std::string_view> texts;
  for (const auto& c : principle_cases::disguised()) texts.push_back(c.text);
  for (const auto& c : privacy_cases::disguised()) texts.push_back(c.text);
  for (const auto& c : ruleCases()) texts.push_back(c.text);
  // The fuzz target's seeds (bench/fuzz.sh).
  for (const std::string_view seed :
       {"Paciente: Maria Souza, CPF 123.456.789-09, nascida em 01/02/2020, prontuário 12345.",
        "SR. JOAO DA SILVA, tel (11) 9 8765 4321, Rua das Flores, 123",
        "pac\u200Biente Jose\u0301 Souza, CPF 123\u2010456\u2010789\u201009",
        "J.S., 4 anos, leito 12 do Hospital Central em 3 de maio"}) {
    texts.push_back(seed);
  }
  return texts;
}

// Cut out a finding's span and issue again: that rule finds nothing where it was.
TEST(PrincipleRulesTest, CuttingASpanRemovesItsFinding) {
  for (const auto text : everyRefusedText()) {
    for (const auto& finding : explain(text).findings) {
      std::string cut(text);
      // Finding begin and end are treated as byte offsets into text. A finding over bytes 5 to 12
      // erases those 7 bytes, and the rest shifts left.
      cut.erase(finding.begin, finding.end - finding.begin);
      for (const auto& later : explain(cut).findings) {
        // Fails if a later finding of the same rule starts at or before the old start and ends
        // after it. Findings elsewhere, or from other rules, are allowed in the cut text.
        EXPECT_FALSE(later.ruleId == finding.ruleId && later.begin <= finding.begin && finding.begin < later.end)
            << text << " | cut " << finding.ruleId << " -> " << cut;
      }
    }
  }
}

// The remedy is not refused again for anything it replaced.
TEST(PrincipleRulesTest, MarkersAreNotRefusedAgainForWhatTheyReplaced) {
  for (const auto text : everyRefusedText()) {
    const auto explained = explain(text);
    if (explained.result) continue;  // a seed the first reading de-identifies whole
    ASSERT_FALSE(explained.findings.empty()) << text;
    // The remedy carries the masked text and a count of replacements. The test expects that count
    // to be positive, since findings is non-empty.
    const auto remedy = replaceFindingsWithMarkers(text, explained.findings);
    EXPECT_GT(remedy.replaced, 0u);
    for (const auto& later : explain(remedy.text).findings) {
      const auto span = remedy.text.substr(later.begin, later.end - later.begin);
      // A span counts as only a marker when it opens with '[', closes with ']' and contains no
      // space. A later finding that also covers surrounding words therefore still passes.
      const bool onlyMarker = span.starts_with('[') && span.ends_with(']') && span.find(' ') == std::string::npos;
      EXPECT_FALSE(onlyMarker) << text << " -> " << remedy.text << " " << later.ruleId;
    }
  }
}

// Each text is made only of white space and invisible filler, braille-blank, separator or
// zero-width characters. It must be refused specifically as refusal::Empty, not as an identity or
// identifier refusal.
TEST(PrincipleRulesTest, TextWithNoVisibleCharacterIsEmpty) {
  for (const std::string_view text : {"\u3164", " \u180E \u115F\u1160 ", "\uFFA0\u200B", "\u2800\n\u3164"}) {
    const auto result = issue(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_TRUE(std::holds_alternative<refusal::Empty>(result.error())) << text;
  }
}

}  // namespace
}  // namespace kv
