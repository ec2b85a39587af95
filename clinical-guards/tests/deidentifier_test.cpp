/*
 * Tests DeIdentifier::apply in its two modes. Substitute replaces each match with its bracketed
 * category token and keeps the spacing around it. Remove deletes each match, collapses runs of
 * spaces and tabs, and trims the ends. Every report carries the rewritten text and counts under
 * the four keys cpf, nome, data and prontuario, and auditNote prints them in that fixed order. A
 * final randomized test checks that the possessive record regex matches exactly what its
 * backtracking form matches.
 */
#include "kv/clinical-guards/deidentifier.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kv/core/regex.hpp"

namespace kv {
namespace {

using Mode = DeIdentificationMode;

// Raw values round-trip only with exact case. Unknown text, including the empty string, gives
// nullopt.
TEST(DeIdentificationModeTest, RawValuesRoundTripAndUnknownTextsYieldNothing) {
  EXPECT_EQ(rawValue(Mode::substitute), "substitute");
  EXPECT_EQ(rawValue(Mode::remove), "remove");
  EXPECT_EQ(fromRaw<Mode>("remove"), Mode::remove);
  EXPECT_EQ(fromRaw<Mode>("Remove"), std::nullopt);
  EXPECT_EQ(fromRaw<Mode>(""), std::nullopt);
  EXPECT_EQ(allCases<Mode>(), (std::array{Mode::substitute, Mode::remove}));
}

// The counts map lists all four keys even when nothing matched, and both modes leave empty text
// empty.
TEST(DeIdentifierTest, EmptyTextHasAllFourCountsAtZeroInBothModes) {
  for (const auto mode : allCases<Mode>()) {
    const auto report = DeIdentifier::apply("", mode);
    EXPECT_EQ(report.text, "");
    EXPECT_EQ(report.counts, (std::map<std::string, int>{{"cpf", 0}, {"nome", 0}, {"data", 0}, {"prontuario", 0}}));
    EXPECT_EQ(report.auditNote(), "cpf=0 nome=0 data=0 prontuario=0");
  }
}

struct Case {
  std::string input;
  std::string text;
  std::string auditNote;
};

// Failure output prints only the input, so a failing parameter is identified by the text that was
// fed in.
void PrintTo(const Case& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class SubstituteTest : public testing::TestWithParam<Case> {};

TEST_P(SubstituteTest, ReplacesEachMatchByItsCategoryToken) {
  const auto report = DeIdentifier::apply(GetParam().input, Mode::substitute);
  EXPECT_EQ(report.text, GetParam().text);
  EXPECT_EQ(report.auditNote(), GetParam().auditNote);
}

// Trace of the first case: "Paciente:" with the name up to the comma becomes [NOME]. "prontuário
// 12345." becomes [PRONTUARIO] including the final period, because '.' is in the record token
// class. A one-letter name, a two-digit year and "registro" without a digit are all left
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Examples, SubstituteTest,
    testing::Values(
        Case{"Paciente: Maria Souza, CPF 123.456.789-09, nascida em 01/02/2020, prontuário 12345.",
             "[NOME], CPF [CPF], nascida em [DATA], [PRONTUARIO]", "cpf=1 nome=1 data=1 prontuario=1"},
        // Up to six words follow the colon, whatever they are.
        Case{"Mãe: Ana Lima compareceu hoje", "[NOME]", "cpf=0 nome=1 data=0 prontuario=0"},
        Case{"MAE : Ana Lima, PAI:João", "[NOME], [NOME]", "cpf=0 nome=2 data=0 prontuario=0"},
        Case{"Responsável: Ana Bia Cris Dora Eva Flor Gil", "[NOME] Gil", "cpf=0 nome=1 data=0 prontuario=0"},
        Case{"Nome completo: Ana", "[NOME]", "cpf=0 nome=1 data=0 prontuario=0"},
        Case{"Nome: A", "Nome: A", "cpf=0 nome=0 data=0 prontuario=0"},
        Case{"CPF 12345678909", "CPF [CPF]", "cpf=1 nome=0 data=0 prontuario=0"},
        Case{"em 01/02/20", "em 01/02/20", "cpf=0 nome=0 data=0 prontuario=0"},
        Case{"01/02/2020, 2020-02-01, 01-02-2020 e 01.02.2020", "[DATA], [DATA], [DATA] e [DATA]",
             "cpf=0 nome=0 data=4 prontuario=0"},
        // The record rule runs first and takes a CPF-shaped number with its label.
        Case{"Prontuario: 123.456.789-09", "[PRONTUARIO]", "cpf=0 nome=0 data=0 prontuario=1"},
        Case{"MRN# AB-77/1 ok; registro nº 5", "[PRONTUARIO] ok; [PRONTUARIO]", "cpf=0 nome=0 data=0 prontuario=2"},
        Case{"registro de entrada", "registro de entrada", "cpf=0 nome=0 data=0 prontuario=0"},
        // Substitute keeps the spacing as it was.
        Case{"  CPF 12345678909 \n", "  CPF [CPF] \n", "cpf=1 nome=0 data=0 prontuario=0"},
        // Ranges found on UTF-16 land on the right bytes after characters outside the BMP.
        Case{"😀👩‍⚕️ CPF 12345678909 😀", "😀👩‍⚕️ CPF [CPF] 😀",
             "cpf=1 nome=0 data=0 prontuario=0"}));

class RemoveTest : public testing::TestWithParam<Case> {};

TEST_P(RemoveTest, DeletesEachMatchAndTidiesSpacing) {
  const auto report = DeIdentifier::apply(GetParam().input, Mode::remove);
  EXPECT_EQ(report.text, GetParam().text);
  EXPECT_EQ(report.auditNote(), GetParam().auditNote);
}

// In the first case, removing "Paciente: Ana Lima" leaves a double space before the period, and
// that space collapses to one. In the third case, the leading tab and the trailing newline are
// trimmed away.
INSTANTIATE_TEST_SUITE_P(
    Examples, RemoveTest,
    testing::Values(Case{"Queixa: febre.  Paciente: Ana Lima. Exame normal.", "Queixa: febre. . Exame normal.",
                         "cpf=0 nome=1 data=0 prontuario=0"},
                    Case{"Paciente: Ana Lima", "", "cpf=0 nome=1 data=0 prontuario=0"},
                    Case{"\t CPF 123.456.789-09 em 01/02/2020 \n", "CPF em", "cpf=1 nome=0 data=1 prontuario=0"},
                    // Line breaks inside the text are not blanks: only runs of spaces and tabs collapse.
                    Case{"a \t b\n\n  c", "a b\n\n c", "cpf=0 nome=0 data=0 prontuario=0"}));

// In substitute mode, bytes that are not valid UTF-8 pass through unchanged around the token.
TEST(DeIdentifierTest, InvalidUtf8IsKeptAroundTheReplacements) {
  const auto report = DeIdentifier::apply("\xFF CPF 12345678909 \xC3", Mode::substitute);
  EXPECT_EQ(report.text, "\xFF CPF [CPF] \xC3");
  EXPECT_EQ(report.counts.at("cpf"), 1);
}

// The line is 5000 repeats, about 140,000 bytes, and all 5000 CPFs must be replaced. "registro" is
// followed by letters and a space rather than a digit, so it stays as written.
TEST(DeIdentifierTest, AVeryLongLineIsRewrittenWhole) {
  std::string line;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    line += "CPF 123.456.789-09 registro ";
    expected += "CPF [CPF] registro ";
  }
  const auto report = DeIdentifier::apply(line, Mode::substitute);
  EXPECT_EQ(report.text, expected);
  EXPECT_EQ(report.counts.at("cpf"), 5000);
}

// The nome and prontuario keys are absent and print as 0. The note keeps its fixed key order
// rather than the map's alphabetical order.
TEST(DeIdentificationReportTest, AuditNoteCountsAMissingKeyAsZero) {
  const DeIdentificationReport report{"x", {{"data", 2}, {"cpf", 1}}};
  EXPECT_EQ(report.auditNote(), "cpf=1 nome=0 data=2 prontuario=0");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The record rule matches its separator run possessively to stay linear on
// crafted input; on every text it must find exactly what the backtracking
// form finds.
TEST(DeIdentifierRecordRule, PossessiveSeparatorsFindTheSameMatches) {
  // The pattern is a label word, then a run of separators, then a token that must contain a digit.
  // Both '.' and '-' belong to both the separator class and the token class, which is what lets
  // the greedy form backtrack. The whole match is what the two forms must agree on.
  static const Regex backtracking =
      Regex::fixed(R"((?i)\b(?:prontu[aá]rio|registro|mrn)\b[:\s#nº°.\-]*[A-Za-z0-9./\-]*\d[A-Za-z0-9./\-]*)");
  static const Regex possessive =
      Regex::fixed(R"((?i)\b(?:prontu[aá]rio|registro|mrn)\b[:\s#nº°.\-]*+[A-Za-z0-9./\-]*\d[A-Za-z0-9./\-]*)");
  // The pieces mix labels in both cases, separators, token characters, a newline and both º and °,
  // so that random joins hit the overlapping classes.
  const std::vector<std::string> pieces = {"registro", "MRN", "prontuário", " ", "-", ".", "n",  "N", "º",
                                           ":",        "#",   "/",          "1", "a", "x", "\n", "°", "Registro"};
  // A fixed seed makes the 4000 rounds repeat the same texts, and a failure prints the text that
  // caused it.
  std::mt19937 random(20261212);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // Each text is 0 to 13 pieces long.
    const int length = static_cast<int>(random() % 14);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    const auto expected = backtracking.findAll(text);
    const auto actual = possessive.findAll(text);
    ASSERT_EQ(actual.size(), expected.size()) << text;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i].whole, expected[i].whole) << text;
  }
}

}  // namespace
}  // namespace kv
