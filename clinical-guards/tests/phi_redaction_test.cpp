/*
 * Checks PHIRedaction::scrub, which replaces each run of six or more numeric grapheme clusters
 * with one mask. Periods and hyphens may sit inside a run, and a trailing one is swallowed with
 * it. carriesIdentifier must be true exactly when scrub changes the text. referenceScrub restates
 * the rule cluster by cluster and is compared with scrub over thousands of random texts. The file
 * also pins the mask bytes, the threshold and the SHA-256 digest format.
 */
#include "kv/clinical-guards/phi_redaction.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <random>
#include <string>

#include "kv/core/text.hpp"

namespace kv {
namespace {

struct ScrubCase {
  std::string input;
  std::string expected;
};

void PrintTo(const ScrubCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class ScrubTest : public testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubTest, MasksRunsOfSixOrMoreNumericCharacters) {
  EXPECT_EQ(PHIRedaction::scrub(GetParam().input), GetParam().expected);
  // carriesIdentifier is tied to scrub: it is true exactly when the output differs from the input.
  EXPECT_EQ(PHIRedaction::carriesIdentifier(GetParam().input), GetParam().input != GetParam().expected);
}

// A space or a slash ends a run, so "123 456" and "12/34/56" survive. "98765-4321" has nine
// numerals and is masked, and repeated separators such as "--" or ".." stay inside a run.
INSTANTIATE_TEST_SUITE_P(Runs, ScrubTest,
                         testing::Values(ScrubCase{"", ""}, ScrubCase{"sem números", "sem números"},
                                         ScrubCase{"Leito 12, registro 1234567", "Leito 12, registro •••"},
                                         ScrubCase{"Tel 98765-4321", "Tel •••"},
                                         ScrubCase{"Dose 12.5 mg", "Dose 12.5 mg"}, ScrubCase{"123 456", "123 456"},
                                         ScrubCase{"12345", "12345"}, ScrubCase{"123456", "•••"},
                                         // A separator never starts a run; a trailing one belongs to it.
                                         ScrubCase{"-123456", "-•••"}, ScrubCase{".-123456", ".-•••"},
                                         ScrubCase{"123456.", "•••"}, ScrubCase{"123456. Fim", "••• Fim"},
                                         ScrubCase{"1.2.3.4.5", "1.2.3.4.5"}, ScrubCase{"1.2.3.4.5.6", "•••"},
                                         ScrubCase{"12--34..56", "•••"}, ScrubCase{"12/34/56", "12/34/56"}));

// Numeric means any Unicode numeric type, not only ASCII digits, and each cluster counts once
// whatever its code points. Invalid bytes are kept as they stand around the mask.
INSTANTIATE_TEST_SUITE_P(Unicode, ScrubTest,
                         testing::Values(ScrubCase{"٠١٢٣٤", "٠١٢٣٤"},               // five Arabic-Indic digits
                                         ScrubCase{"٠١٢٣٤٥", "•••"},                // six
                                         ScrubCase{"tel １２３４５６", "tel •••"},  // full-width
                                         ScrubCase{"12٣٤５６", "•••"},              // scripts mixed in one run
                                         ScrubCase{"½¼¾²³¹", "•••"},  // fractions and superscripts are numeric too
                                         ScrubCase{"Ⅻ e 12345", "Ⅻ e 12345"}, ScrubCase{"📞 987654 📞", "📞 ••• 📞"},
                                         // Keycap emoji: each cluster starts with a digit.
                                         ScrubCase{"1️⃣2️⃣3️⃣4️⃣5️⃣6️⃣", "•••"},
                                         ScrubCase{"1️⃣2️⃣3️⃣4️⃣5️⃣",
                                                   "1️⃣2️⃣3️⃣4️⃣5️⃣"},
                                         // A combining mark on a digit stays in its cluster and is masked with it...
                                         ScrubCase{"123456\u0301 x", "••• x"},
                                         // ...while a period carrying a mark is no longer a separator.
                                         ScrubCase{"123.\u0301456", "123.\u0301456"}, ScrubCase{"123.456", "•••"},
                                         ScrubCase{"\xFF"
                                                   "123456\xC3",
                                                   "\xFF•••\xC3"}));

TEST(PHIRedactionTest, MaskAndThreshold) {
  EXPECT_EQ(PHIRedaction::mask, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  // Six is the boundary the 12345 and 123456 cases test.
  EXPECT_EQ(PHIRedaction::minimumDigitRun, 6u);
}

TEST(PHIRedactionTest, DigestIsLowerCaseSha256OfTheBytesAsTheyStand) {
  EXPECT_EQ(PHIRedaction::digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(PHIRedaction::digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(PHIRedaction::digest("febre"), PHIRedaction::digest("febre"));
  // No normalization is applied before hashing.
  EXPECT_NE(PHIRedaction::digest("\u00E9"), PHIRedaction::digest("e\u0301"));  // NFC vs NFD
}

// The rule read literally: every grapheme cluster of the whole text, one by one.
std::string referenceScrub(std::string_view text) {
  std::string out;
  std::string run;
  std::size_t digits = 0;
  // Separators are kept in run but not counted, so a run with fewer than six numerals goes out
  // verbatim, separators included.
  const auto flush = [&] {
    out += digits >= PHIRedaction::minimumDigitRun ? std::string(PHIRedaction::mask) : run;
    run.clear();
    digits = 0;
  };
  for (const auto cluster : text::graphemes(text)) {
    // Only the cluster's first code point decides, which makes keycaps numeric and marked digits
    // stay in one run.
    if (u_getIntPropertyValue(static_cast<UChar32>(text::firstCodePoint(cluster)), UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
      run += cluster;
      ++digits;
    } else if (!run.empty() && (cluster == "." || cluster == "-")) {
      run += cluster;
    } else {
      flush();
      out += cluster;
    }
  }
  flush();
  return out;
}

TEST(PHIRedactionTest, AgreesWithClusterByClusterReadingOnMixedText) {
  // Pieces that stress cluster boundaries: marks on digits and separators, a
  // prepended sign, keycaps, flags, CR LF, other scripts and invalid bytes.
  const std::vector<std::string> pieces = {"1",
                                           "2",
                                           "9",
                                           ".",
                                           "-",
                                           " ",
                                           "a",
                                           "é",
                                           "e\u0301",
                                           "\u0301",
                                           "\u0600",
                                           "٣",
                                           "５",
                                           "½",
                                           "1\uFE0F\u20E3",
                                           "🇧🇷",
                                           "👩‍⚕️",
                                           "\r\n",
                                           "\r",
                                           "\n",
                                           "\xFF",
                                           "\xC3",
                                           "x",
                                           "Ⅻ",
                                           "\u200D",
                                           "; ",
                                           "abcdefghijklmnopqrstuvwxyzabcdefghij"};
  // A fixed seed makes any failure repeatable, and ASSERT stops at the first mismatch and prints
  // its text. Lengths from 0 to 120 pieces include empty text.
  std::mt19937 random(20261212);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 120);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += pieces[pick(random)];
    ASSERT_EQ(PHIRedaction::scrub(text), referenceScrub(text)) << testing::PrintToString(text);
  }
}

TEST(PHIRedactionTest, AVeryLongRunBecomesOneMask) {
  // 100,000 numerals become a single mask, not one mask per fixed-size chunk.
  EXPECT_EQ(PHIRedaction::scrub(std::string(100000, '7') + " fim"), "••• fim");
}

}  // namespace
}  // namespace kv
