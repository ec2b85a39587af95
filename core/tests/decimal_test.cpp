/*
 * Tests the fixed-precision Decimal type. It keeps 38 significant digits, rounds halves away from
 * zero, and has an exponent range beyond which results become NaN when too large or fade to zero
 * when too small. The vector test replays a reference file row by row. The other tests pin
 * parsing, printing, comparison, arithmetic and rounding with hand-picked edge cases, using the
 * helper d to turn text into a Decimal.
 */
#include "kv/core/decimal.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace kv {
namespace {

Decimal d(std::string_view text) {
  // parse refuses the text NaN, so the helper maps it to Decimal::nan() itself.
  if (text == "NaN") return Decimal::nan();
  auto value = Decimal::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  // On a parse failure the expectation is marked failed, and returning NaN lets the test keep
  // running.
  return value.value_or(Decimal::nan());
}

// Reference results from Python's decimal module (38 digits, halves away from
// zero); see data/generate_decimal_vectors.py.
TEST(DecimalVectors, EveryRowMatchesTheReference) {
  std::ifstream file(std::string(KV_TEST_DATA_DIR) + "/decimal_vectors.txt");
  ASSERT_TRUE(file.is_open());
  std::string line;
  int rows = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    std::string op, a, b, expected;
    // Each row reads op a b expected; for round, b is the scale.
    fields >> op >> a >> b >> expected;
    Decimal result;
    if (op == "add")
      result = d(a) + d(b);
    else if (op == "sub")
      result = d(a) - d(b);
    else if (op == "mul")
      result = d(a) * d(b);
    else if (op == "div")
      result = d(a) / d(b);
    else if (op == "round")
      result = d(a).rounded(std::stoi(b));
    else
      FAIL() << "unknown operation in: " << line;
    // Results are checked both as printed text and as values. The value check is skipped for NaN
    // because NaN never equals itself.
    EXPECT_EQ(result.toString(), expected) << line;
    if (expected != "NaN") {
      EXPECT_EQ(result, d(expected)) << line;
    }
    ++rows;
  }
  // The row floor keeps a missing or cut-short data file from passing quietly.
  EXPECT_GT(rows, 3000);
}

TEST(DecimalParse, AcceptsPlainDecimalTextAndPrintsItBackWithoutNoise) {
  const std::pair<const char*, const char*> cases[] = {
      {"150", "150"},
      {"12.5", "12.5"},
      {"12.50", "12.5"},
      {"+7", "7"},
      {"-0", "0"},
      {"-0.000", "0"},
      {"0007.0100", "7.01"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-0.25", "-0.25"},
      {"1000", "1000"},
      {"0.0001", "0.0001"},
      {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
      {"0.33333333333333333333333333333333333333", "0.33333333333333333333333333333333333333"},
  };
  for (const auto& [text, printed] : cases) {
    auto value = Decimal::parse(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(value->toString(), printed) << text;
  }
  // Negative zero parses to an unsigned zero.
  EXPECT_FALSE(Decimal::parse("-0")->isNegative());
}

TEST(DecimalParse, RefusesAnythingButPlainDecimalText) {
  for (const char* text :
       {"",  " ",   "12 ", " 12", "1 2", "12kg", "12 mg", "mg",  "1,5",  "1,000.5", "1.2.3", "1..2", ".",  "+",
        "-", "--1", "+-1", "1-",  "NaN", "nan",  "inf",   "1e3", "1E+3", "0x10",    "١٢",    "12\n", "\t1"}) {
    EXPECT_FALSE(Decimal::parse(text)) << '"' << text << '"';
  }
}

TEST(DecimalParse, RoundsDigitsBeyondTheThirtyEighthHalfAwayFromZero) {
  // Worked: the input has 40 digits. The 38 kept digits end in ...678, and the dropped 49 rounds
  // down, leaving two zeros.
  EXPECT_EQ(d("1234567890123456789012345678901234567849").toString(), "1234567890123456789012345678901234567800");
  // Here the dropped digit is 5, so ...5678 rounds up to ...5679 and a 0 fills the dropped place.
  EXPECT_EQ(d("123456789012345678901234567890123456785").toString(), "123456789012345678901234567890123456790");
  EXPECT_EQ(d("-0.999999999999999999999999999999999999995").toString(), "-1");
  EXPECT_EQ(d("1." + std::string(200, '0') + "1").toString(), "1");
  // Leading zeros do not count toward the 38 digits.
  EXPECT_EQ(d(std::string(300, '0') + "42").toString(), "42");
}

TEST(DecimalParse, RefusesMagnitudesBeyondTheExponentRangeAndFadesTinyOnes) {
  EXPECT_FALSE(Decimal::parse("1" + std::string(200, '0')));
  EXPECT_FALSE(Decimal::parse(std::string(10000, '9')));
  // The largest accepted value is 38 nines times ten to the 127th, which prints as 165 digits.
  const auto largest = Decimal::parse(std::string(38, '9') + std::string(127, '0'));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->toString().size(), 165u);
  EXPECT_EQ(d("0." + std::string(127, '0') + "1").toString(), "0." + std::string(127, '0') + "1");
  // The smallest step is ten to the minus 128. A 5 at the next place rounds up to that step, while
  // a 4 rounds to zero.
  EXPECT_EQ(d("0." + std::string(128, '0') + "5").toString(), "0." + std::string(127, '0') + "1");
  EXPECT_TRUE(d("0." + std::string(128, '0') + "4").isZero());
}

TEST(DecimalArithmetic, OverflowGivesNaNAndUnderflowFadesToZero) {
  const Decimal huge = d("1" + std::string(100, '0'));
  EXPECT_TRUE((huge * huge).isNaN());
  EXPECT_TRUE((huge / d("0." + std::string(99, '0') + "1")).isNaN());
  const Decimal tiny = d("0." + std::string(99, '0') + "1");
  EXPECT_TRUE((tiny * tiny).isZero());
  // Worked: one third divided by ten to the 100th starts at the 101st decimal place. Only places
  // down to the 128th survive, so 28 threes remain instead of 38.
  EXPECT_EQ((Decimal(1) / 3 / huge).toString(), "0." + std::string(100, '0') + "3333333333333333333333333333");
}

TEST(DecimalCompare, IsExactAndNumericAndNaNIsUnordered) {
  EXPECT_EQ(d("1.50"), d("1.5"));
  EXPECT_EQ(d("150"), Decimal(150));
  EXPECT_EQ(Decimal::scaled(15, -1), d("1.5"));
  // Sums are exact in decimal: 0.1 + 0.2 is exactly 0.3, not merely close.
  EXPECT_LT(d("0.1") + d("0.2"), d("0.30000000000000000000000000000000000001"));
  EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
  EXPECT_LT(d("-2"), d("-1.5"));
  EXPECT_LT(d("-0.5"), Decimal(0));
  // The right side has 38 significant digits and still sits below 10.
  EXPECT_GT(Decimal(10), d("9." + std::string(37, '9')));
  EXPECT_EQ(d("-0") <=> Decimal(0), std::partial_ordering::equivalent);

  const Decimal nan = Decimal::nan();
  // NaN compares unequal to itself and unordered to every value.
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < Decimal(0) || nan > Decimal(0) || nan <= nan || nan >= nan);
  EXPECT_EQ(nan <=> Decimal(1), std::partial_ordering::unordered);
  EXPECT_TRUE(nan.isNaN());
  EXPECT_FALSE(nan.isZero() || nan.isNegative());
  EXPECT_EQ(nan.toString(), "NaN");
  EXPECT_TRUE((-nan).isNaN());
}

TEST(DecimalArithmetic, IntegersAreExactAndNegationKeepsZeroUnsigned) {
  // The integer constructors keep every digit of the 64-bit extremes, which fit within 38 digits.
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).toString(), "-9223372036854775808");
  EXPECT_EQ(Decimal(std::numeric_limits<std::uint64_t>::max()).toString(), "18446744073709551615");
  EXPECT_EQ((-Decimal(0)).toString(), "0");
  EXPECT_FALSE((-Decimal(0)).isNegative());
  EXPECT_EQ((Decimal(5) - Decimal(5)).toString(), "0");
  EXPECT_EQ((Decimal(12) * d("15")).toString(), "180");
  // Division by zero gives NaN instead of failing.
  EXPECT_TRUE((Decimal(1) / Decimal(0)).isNaN());
  EXPECT_TRUE((Decimal(0) / Decimal(0)).isNaN());
  Decimal total = 0;
  for (int i = 0; i < 10; ++i) total += d("0.1");
  // Ten additions of 0.1 reach exactly one.
  EXPECT_EQ(total, Decimal(1));
}

TEST(DecimalRounding, RoundsToAScaleWithHalvesAwayFromZero) {
  EXPECT_EQ(d("2.5").rounded(0).toString(), "3");
  EXPECT_EQ(d("-2.5").rounded(0).toString(), "-3");
  EXPECT_EQ(d("2.4999").rounded(0).toString(), "2");
  // A result that rounds to zero loses its minus sign.
  EXPECT_EQ(d("-0.4").rounded(0).toString(), "0");
  EXPECT_FALSE(d("-0.4").rounded(0).isNegative());
  EXPECT_EQ(d("1.25").rounded(5).toString(), "1.25");
  // Rounding can carry into a new digit: 99.95 becomes 100.0, which prints without the trailing
  // zero.
  EXPECT_EQ(d("99.95").rounded(1).toString(), "100");
  // A negative scale rounds to tens, hundreds and so on. 150 is 1.5 hundreds, so it rounds to 2
  // hundreds.
  EXPECT_EQ(d("150").rounded(-2).toString(), "200");
  // A scale far below the value gives 0, and one far above it (next line) leaves the value
  // unchanged.
  EXPECT_EQ(d("123").rounded(-1000).toString(), "0");
  EXPECT_EQ(d("0.123").rounded(1000).toString(), "0.123");
  // The trailing 5 carries through all 36 nines up to 1.
  EXPECT_EQ(d("0." + std::string(36, '9') + "5").rounded(36).toString(), "1");
}

}  // namespace
}  // namespace kv
