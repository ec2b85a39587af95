/*
 * Tests the extractor that finds slash-separated pairs of lab values, such as Hb/Ht or Na/K, in
 * free clinical text and returns them as LabPair records. Each test passes text to the static
 * extract call and compares the whole returned vector, so order and count matter as much as the
 * values. The cases fix which spellings match and which number forms are refused. They also fix
 * how results are ordered, and that an unreadable value or stray bytes drop only their own match.
 */
#include "kv/clinical-record/lab_pairs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

// One input text with the full list of pairs extract must return for it, in order.
struct Case {
  std::string text;
  std::vector<LabPair> expected;
};

// Builders for expected records: each fixes the two keys in the order the result stores them, so a
// case gives only the two values.
LabPair hbHt(double a, double b) { return {"hb", "ht", a, b}; }
LabPair naK(double a, double b) { return {"na", "k", a, b}; }
LabPair urCr(double a, double b) { return {"ur", "cr", a, b}; }
LabPair tgoTgp(double a, double b) { return {"tgo", "tgp", a, b}; }

// Comma or point decimals, spaces, tabs, colons or equals signs between names and numbers, and
// accented, unaccented, upper-case and lower-case spellings all map to the same key pair, and a
// leading sign is read on either value.
TEST(LabPairExtractor, ReadsEachCatalogueEntry) {
  const Case cases[] = {
      {"Hb/Ht 10,2/31", {hbHt(10.2, 31)}},
      {"hgb / hct: 9.8 / 29.5", {hbHt(9.8, 29.5)}},
      {"HGB/HCT=12/36", {hbHt(12, 36)}},
      {"Na/K = 138/4,1", {naK(138, 4.1)}},
      {"NA/K 135/5", {naK(135, 5)}},
      {"sódio/potássio 140/3,9", {naK(140, 3.9)}},
      {"SODIO/POTASSIO 140/3,9", {naK(140, 3.9)}},
      {"SÓDIO / POTÁSSIO: 141 / 4", {naK(141, 4)}},
      {"Ur/Cr 40/1,1", {urCr(40, 1.1)}},
      {"ureia/creatinina 40/1,1", {urCr(40, 1.1)}},
      {"uréia/creat 40/1,1", {urCr(40, 1.1)}},
      {"TGO/TGP 32/45", {tgoTgp(32, 45)}},
      {"AST/ALT 32/45", {tgoTgp(32, 45)}},
      {"Hb/Ht -1/+2", {hbHt(-1, 2)}},
      {"Hb/Ht\t11\t/\t33", {hbHt(11, 33)}},
  };
  // The text is streamed after a failure so the failing spelling is named in the output.
  for (const auto& c : cases) EXPECT_EQ(LabPairExtractor::extract(c.text), c.expected) << c.text;
}

// Element symbols keep their case, both numbers must be present, a number has at most one
// separator with digits on both sides and no exponent, and the names need the slash.
TEST(LabPairExtractor, FindsNothingWhereTheRulesSayNo) {
  const char* const texts[] = {
      "",
      "Paciente estável, sem exames hoje.",
      "na/k 138/4,1",  // the element symbols are case-sensitive
      "Na/k 138/4,1",
      "Hb/Ht 10/",  // second number missing
      "Hb/Ht /31",
      "Hb/Ht 1.000,5/30",  // one decimal separator only
      "Hb/Ht 10,/31",
      "Hb/Ht .5/31",
      "Hb/Ht 1e3/31",
      "Hb Ht 10/31",
  };
  for (const char* text : texts) EXPECT_TRUE(LabPairExtractor::extract(text).empty()) << text;
}

// Results are grouped in the order Hb/Ht, Na/K, Ur/Cr, TGO/TGP and, within a group, by position in
// the text: the Ur/Cr written first still follows both Hb/Ht pairs, and AST/ALT joins the TGO/TGP
// group after it.
TEST(LabPairExtractor, GroupsByCatalogueThenTextOrder) {
  const std::string note = "Ur/Cr 40/1,1. Hb/Ht 12/36; controle: Hb/Ht 11,5/34. TGO/TGP 20/22 Na/K 139/4 AST/ALT 30/31";
  EXPECT_EQ(LabPairExtractor::extract(note), (std::vector<LabPair>{hbHt(12, 36), hbHt(11.5, 34), naK(139, 4),
                                                                   urCr(40, 1.1), tgoTgp(20, 22), tgoTgp(30, 31)}));
}

// A pair is dropped when either side uses non-ASCII digits or overflows a double, while the other
// pairs in the same text are still returned.
TEST(LabPairExtractor, UnreadableValuesAreSkippedWithoutLosingTheRest) {
  const Case cases[] = {
      // Arabic-Indic and full-width digits match \d but are not plain decimal numbers.
      {"Hb/Ht \u0661\u0660/\u0663\u0661 e Hb/Ht 10/31", {hbHt(10, 31)}},
      {"Hb/Ht \uFF11\uFF10/31 Na/K 140/4", {naK(140, 4)}},
      {"Hb/Ht 10/\uFF13\uFF11", {}},
      // A value no double can hold.
      {"Hb/Ht 1" + std::string(400, '0') + "/31 Hb/Ht 9/27", {hbHt(9, 27)}},
  };
  for (const auto& c : cases) EXPECT_EQ(LabPairExtractor::extract(c.text), c.expected) << c.text;
}

TEST(LabPairExtractor, BadInputNeverBreaksTheScan) {
  const std::string invalid = "\xFF\xFEHb/Ht 10/31\xC3";
  EXPECT_EQ(LabPairExtractor::extract(invalid), std::vector<LabPair>{hbHt(10, 31)});

  // The pair after the NUL is still found, so extract reads the whole std::string rather than
  // stopping at a terminator.
  const std::string withNul = std::string("Na/K 140/4") + '\0' + "Ur/Cr 30/0,9";
  EXPECT_EQ(LabPairExtractor::extract(withNul), (std::vector<LabPair>{naK(140, 4), urCr(30, 0.9)}));

  std::string longNote;
  for (int i = 0; i < 2000; ++i) longNote += "Hb/Ht 10/30 ";
  // The trailing "Hb/" after 100000 spaces has no numbers and adds nothing, leaving exactly the
  // 2000 complete pairs.
  longNote += std::string(100000, ' ') + "Hb/";
  EXPECT_EQ(LabPairExtractor::extract(longNote).size(), 2000u);
}

}  // namespace
}  // namespace kv
