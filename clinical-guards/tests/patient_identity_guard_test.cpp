/*
 * Checks that PatientIdentityGuard::assess sorts text into hard and soft findings, each reported
 * as a fixed code in a fixed order. Parameterised tables cover names after titles and relation
 * words, initials with age and date, and bed references with hospital and date. Separate tests
 * cover titledNames grouping, invalid or very long input, and the exact refusal message.
 */
#include "kv/clinical-guards/patient_identity_guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using Codes = std::vector<std::string>;
using PatientIdentityGuard::Assessment;

struct IdentityCase {
  std::string text;
  Codes hard;
  Codes soft;
};

// gtest prints a failing parameter through this, showing only its text.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class AssessTest : public testing::TestWithParam<IdentityCase> {};

TEST_P(AssessTest, ReportsHardAndSoftFindingsInOrder) {
  const auto assessment = PatientIdentityGuard::assess(GetParam().text);
  EXPECT_EQ(assessment, (Assessment{GetParam().hard, GetParam().soft}));
  // isClear must be true exactly when both lists are empty.
  EXPECT_EQ(assessment.isClear(), GetParam().hard.empty() && GetParam().soft.empty());
}

const Codes none;
const Codes fullName{"PATIENT_FULL_NAME"};
const Codes name{"PATIENT_NAME"};

// Name words must follow a title directly, or after a colon or parenthesis. A comma, a
// sentence-ending period or a connector right after the title yields nothing. Two words are a hard
// full name and one is a soft name. Line breaks between words still join them, and words such as
// Crohn or Alzheimer do not count as names.
INSTANTIATE_TEST_SUITE_P(
    TitledNames, AssessTest,
    testing::Values(
        IdentityCase{"paciente Maria Souza, 3 anos", fullName, none}, IdentityCase{"Paciente: Maria", none, name},
        IdentityCase{"paciente: Maria", none, name}, IdentityCase{"paciente, Maria Souza", none, none},
        IdentityCase{"Sr. João da Silva", fullName, none}, IdentityCase{"Dra. Ana Lima", none, none},
        IdentityCase{"(Sra.) Ana", none, name},
        // A period after a title that is not an abbreviation ends the sentence.
        IdentityCase{"Vimos a paciente. Maria chegou depois", none, none},
        IdentityCase{"chamou a mãe! Ana veio", none, none}, IdentityCase{"filho de Ana Souza", fullName, none},
        IdentityCase{"RN de Maria Clara", fullName, none}, IdentityCase{"recém-nascido de Ana Souza", fullName, none},
        IdentityCase{"Nome é Carla Dias", fullName, none}, IdentityCase{"MÃE Joana Prado", fullName, none},
        IdentityCase{"paciente com Crohn", none, none}, IdentityCase{"paciente Crohn", none, none},
        IdentityCase{"paciente Ana Alzheimer", none, name}, IdentityCase{"paciente Maria. Souza chegou", none, name},
        IdentityCase{"paciente Maria, Souza", none, name},
        IdentityCase{"paciente (Maria Souza) chegou", fullName, none},
        IdentityCase{"paciente\nMaria\r\nSouza", fullName, none}, IdentityCase{"paciente de Souza", none, none},
        IdentityCase{"Febre há três dias, sem sinais de alarme.", none, none}));

// Initials with an age are soft and turn hard once a numeric or month-name date follows. A bed
// alone is soft and needs both a hospital word and a date to become hard.
INSTANTIATE_TEST_SUITE_P(
    InitialsAndBeds, AssessTest,
    testing::Values(IdentityCase{"J.S., 4 anos", none, {"INITIALS_AGE"}},
                    IdentityCase{"J.S., 4 anos, internado em 12/03", {"INITIALS_AGE_DATE"}, none},
                    IdentityCase{"J. S. com 18 meses", none, {"INITIALS_AGE"}},
                    IdentityCase{"J.S. 4 anos em 3 de Maio", {"INITIALS_AGE_DATE"}, none},
                    IdentityCase{"leito 12", none, {"BED_REFERENCE"}},
                    IdentityCase{"leito 12 do Hospital Central em 3 de maio", {"HOSPITAL_BED_DATE"}, none},
                    IdentityCase{"UTI leito 4, 12/03", {"HOSPITAL_BED_DATE"}, none},
                    // The acronym is case-sensitive and "uti" is not a hospital word.
                    IdentityCase{"uti leito 4, 12/03", none, {"BED_REFERENCE"}},
                    IdentityCase{"leito 4 do hospital", none, {"BED_REFERENCE"}},
                    IdentityCase{"Quarto nº 210b na maternidade, 01/02/2020", {"HOSPITAL_BED_DATE"}, none}));

// Each list keeps the order name, initials, bed. One text can fill both lists, and a single title
// name stays soft beside hard findings.
INSTANTIATE_TEST_SUITE_P(CodeOrder, AssessTest,
                         testing::Values(IdentityCase{"Sra. Ana Lima, J.S., 4 anos, leito 3 do HC, 12/03",
                                                      {"PATIENT_FULL_NAME", "INITIALS_AGE_DATE", "HOSPITAL_BED_DATE"},
                                                      none},
                                         IdentityCase{"paciente Ana, J.S. 4 anos, leito 3",
                                                      none,
                                                      {"PATIENT_NAME", "INITIALS_AGE", "BED_REFERENCE"}},
                                         IdentityCase{"paciente Ana, J.S. 4 anos, leito 3 do PS em 1/2",
                                                      {"INITIALS_AGE_DATE", "HOSPITAL_BED_DATE"},
                                                      {"PATIENT_NAME"}}));

TEST(TitledNamesTest, SkipsConnectorsAndStopsAtFiveWords) {
  using Groups = std::vector<std::vector<std::string>>;
  EXPECT_EQ(PatientIdentityGuard::titledNames("Sr. João da Silva"), (Groups{{"João", "Silva"}}));
  EXPECT_EQ(PatientIdentityGuard::titledNames("paciente Ana Bia Cris Dora Eva Flor"),
            (Groups{{"Ana", "Bia", "Cris", "Dora", "Eva"}}));
  // The trailing period is dropped and the hyphenated word stays whole.
  EXPECT_EQ(PatientIdentityGuard::titledNames("paciente Maria-Clara dos Santos."), (Groups{{"Maria-Clara", "Santos"}}));
  // A name word that is itself a title starts a group of its own.
  EXPECT_EQ(PatientIdentityGuard::titledNames("Dona Menina Flor"), (Groups{{"Menina", "Flor"}, {"Flor"}}));
}

TEST(PatientIdentityGuardTest, BadInputYieldsAnAssessment) {
  EXPECT_TRUE(PatientIdentityGuard::assess("").isClear());
  EXPECT_TRUE(PatientIdentityGuard::assess(" \n\t\r\n ").isClear());
  // Invalid UTF-8 anywhere yields an empty assessment, even around a title and a name.
  EXPECT_EQ(PatientIdentityGuard::assess("paciente \xFF\xC3 Maria \x80"), (Assessment{}));
  EXPECT_EQ(PatientIdentityGuard::assess("paciente Ma\xFFria Souza"), (Assessment{}));
  std::string line;
  // About 93,000 characters of repeated matches still finish, and each hard code appears once.
  for (int i = 0; i < 3000; ++i) line += "paciente Ana Lima leito J.S. 4 ";
  const auto assessment = PatientIdentityGuard::assess(line);
  EXPECT_EQ(assessment.hard, (Codes{"PATIENT_FULL_NAME"}));
}

TEST(PatientIdentityGuardTest, RefusalMessage) {
  EXPECT_EQ(PatientIdentityGuard::refusalMessage,
            "Isso identifica um paciente (nome, iniciais com idade e data, ou leito com hospital e data). "
            "Retire antes de enviar.");
}

}  // namespace
}  // namespace kv
