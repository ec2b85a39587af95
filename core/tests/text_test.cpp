/*
 * Unit tests for the text helpers, the Regex wrapper and random UUIDs. The helpers cover trimming,
 * UTF-8 checking, grapheme counting and prefixes, lower-casing, Portuguese folding and line
 * splitting. The UUID death test swaps OpenSSL's random method inside the death-test child, so the
 * generator's failure path runs without affecting the parent process.
 */
#include "kv/core/text.hpp"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include "kv/core/regex.hpp"
#include "kv/core/uuid.hpp"

namespace kv {
namespace {

TEST(TextTrim, WhitespaceKeepsLineBreaksButTheOtherSetDropsThem) {
  EXPECT_EQ(text::trimWhitespace(" \t\u00A0a b\u2003 "), "a b");
  // trimWhitespace keeps newlines, so a string bordered by them comes back unchanged.
  EXPECT_EQ(text::trimWhitespace("\n a \n"), "\n a \n");
  EXPECT_EQ(text::trimWhitespaceAndNewlines("\r\n\t a b \u2028\u0085"), "a b");
  EXPECT_EQ(text::trimWhitespaceAndNewlines(" \n\t "), "");
  EXPECT_EQ(text::trimWhitespaceAndNewlines(""), "");
}

TEST(TextTrim, InvalidUtf8IsKeptNotDropped) {
  // The invalid bytes at the edges are kept, and only the spaces around them go.
  EXPECT_EQ(text::trimWhitespaceAndNewlines(" \xFF x \xC3 "), "\xFF x \xC3");
  EXPECT_FALSE(text::isValidUtf8("a\xC3"));
  EXPECT_TRUE(text::isValidUtf8("Mãe 👩‍⚕️"));
}

TEST(TextGraphemes, CountsUserPerceivedCharacters) {
  EXPECT_EQ(text::graphemeCount("e\u0301a"), 2u);               // e + combining acute, a
  EXPECT_EQ(text::graphemeCount("👩‍⚕️🇧🇷"), 2u);  // ZWJ sequence, flag
  EXPECT_EQ(text::graphemePrefix("👩‍⚕️🇧🇷x", 1), "👩‍⚕️");
  EXPECT_EQ(text::graphemePrefix("abc", 80), "abc");
  EXPECT_EQ(text::graphemePrefix("abc", 0), "");
  EXPECT_EQ(text::graphemeCount(""), 0u);
}

// A long text is cut from a window of its start: the cut must fall where
// segmenting the whole text puts it, with clusters of many bytes, flags read
// in pairs and joined sequences straddling the window's edge.
TEST(TextGraphemes, APrefixOfALongTextEndsWhereTheWholeTextsClustersDo) {
  // An "a" with 50 combining accents is one cluster of 101 bytes.
  std::string longCluster = "a";
  for (int i = 0; i < 50; ++i) longCluster += "\u0301";
  const std::vector<std::string> units = {
      "a", "e\u0301", "🇧🇷", "👩‍⚕️", "a\u0301\u0302\u0303\u0304\u0305", longCluster};
  for (const auto& unit : units) {
    for (const std::size_t count : {1u, 7u, 50u}) {
      // The leading x's shift each unit to different offsets, up to 16*7-1 = 111.
      for (const std::size_t lead : {0u, 1u, 5u, 16u * 7u - 1u}) {
        std::string text(lead, 'x');
        while (text.size() < 64 * 50 * 8) text += unit;
        const auto whole = text::graphemes(text);
        ASSERT_GT(whole.size(), count);
        const auto& last = whole[count - 1];
        // The expected prefix ends at the last byte of the count-th whole-text cluster. Example:
        // unit "a", lead 1, count 7 gives "x" plus six "a", 7 bytes.
        const std::string_view expected(text.data(), static_cast<std::size_t>(last.data() - text.data()) + last.size());
        EXPECT_EQ(text::graphemePrefix(text, count), expected) << unit << " count " << count << " lead " << lead;
      }
    }
  }
}

TEST(TextCase, LowerCasingAndPortugueseFolding) {
  // İ lower-cases to i plus a combining dot above, as Unicode defines, not to a plain i.
  EXPECT_EQ(text::lowercased("ÇÃO İ"), "ção i̇");
  EXPECT_EQ(text::foldedPortuguese("Mãe"), "mae");
  EXPECT_EQ(text::foldedPortuguese("MÃE"), "mae");
  EXPECT_EQ(text::foldedPortuguese("Clínicas NÃO"), "clinicas nao");
  // Plain ASCII takes a byte-by-byte path that must agree with the Unicode one.
  EXPECT_EQ(text::lowercased("Content-Length: X9"), "content-length: x9");
  EXPECT_EQ(text::foldedPortuguese("MAE Bearer"), "mae bearer");
}

TEST(TextLines, SplitsAtEveryUnicodeLineBreak) {
  // "\r\n" counts as one break, so there are five lines, not six.
  const auto lines = text::splitLines("a\r\nb\nc\u2028d\re");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[4], "e");
}

TEST(RegexWrapper, MapsUtf16MatchesBackOntoUtf8Bytes) {
  static const Regex word = Regex::fixed(R"(\p{L}+)");
  const std::string text = "🙂 Mãe, pai";
  const auto matches = word.findAll(text);
  ASSERT_EQ(matches.size(), 2u);
  // Offsets are UTF-8 byte offsets: the emoji takes 4 bytes plus a space, so "Mãe" starts at byte
  // 5.
  EXPECT_EQ(text.substr(matches[0].whole.begin, matches[0].whole.end - matches[0].whole.begin), "Mãe");
  EXPECT_EQ(word.replaceAll(text, "X"), "🙂 X, X");
  EXPECT_TRUE(Regex::fixed("^[a-z]{2}$").matchesWhole("ab"));
  // compile returns no value for the unbalanced parenthesis.
  EXPECT_FALSE(Regex::compile("(").has_value());
}

TEST(Uuid, RandomVersionFourInBothCases) {
  const auto lower = uuid::randomLower();
  const auto upper = uuid::randomUpper();
  // Version digit 4 and a variant nibble of 8, 9, a or b mark a random version-four UUID.
  static const Regex shapeLower = Regex::fixed("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  static const Regex shapeUpper = Regex::fixed("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
  EXPECT_TRUE(shapeLower.matchesWhole(lower));
  EXPECT_TRUE(shapeUpper.matchesWhole(upper));
  EXPECT_NE(uuid::randomLower(), lower);
}

// A random source that always fails, installed only inside the death test's child.
int semAleatoriedade(unsigned char*, int) { return 0; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void quebrarFonteAleatoria() {
  // Static because OpenSSL keeps the pointer after RAND_set_rand_method returns.
  static RAND_METHOD falha{};
  falha.bytes = semAleatoriedade;
  RAND_set_rand_method(&falha);
}
#pragma GCC diagnostic pop

TEST(UuidDeathTest, EndsTheProcessRatherThanHandOutAnIdentifierWithoutRandomness) {
  // The block runs in a forked child, so the broken random source never reaches other tests. The
  // child must die with a message containing the given text.
  EXPECT_DEATH(
      {
        quebrarFonteAleatoria();
        static_cast<void>(uuid::randomLower());
      },
      "fonte de aleatoriedade do sistema falhou");
}

}  // namespace
}  // namespace kv
