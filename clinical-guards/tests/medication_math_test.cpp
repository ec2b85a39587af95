/*
 * Checks the pediatric medication arithmetic through table-driven cases: weight-based doses with
 * an optional cap, fixed-volume preparations, continuous infusions, fluid balance, rounding and
 * the Portuguese error texts. Each calculation returns either a result or a MedicationMathError.
 * Refusal rows give several bad inputs at once, which pins down the order in which inputs are
 * checked. Accepted preparations and infusions are also passed to the matching verify function, so
 * the second arithmetic route must agree with them.
 */
#include "kv/clinical-guards/medication_math.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

namespace math = PediatricMedicationMath;
using Error = MedicationMathError;

// "NaN" maps straight to Decimal::nan(), and value() is taken unchecked, so every other literal
// here is expected to parse.
Decimal d(std::string_view text) {
  if (text == "NaN") return Decimal::nan();
  return Decimal::parse(text).value();
}

// An empty string stands for an absent optional maximum, while "NaN" gives a present NaN maximum,
// which the refusal tables need.
std::optional<Decimal> opt(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return d(text);
}

TEST(MedicationMathError, DescribesEveryCaseInPortuguese) {
  const std::pair<Error, const char*> cases[] = {
      {Error::nonPositive("Peso"), "Peso deve ser maior que zero."},
      {Error::nonPositive("Concentração da apresentação"), "Concentração da apresentação deve ser maior que zero."},
      {Error::concentrationAboveVerifiedMaximum(), "Concentração acima do máximo documental verificado."},
      {Error::drugVolumeExceedsFinalVolume(), "O volume do fármaco excede o volume final solicitado."},
      {Error::invalidBalanceWindow(), "A janela do balanço deve ser maior que zero."},
      {Error::arithmeticVerificationFailed(), "As duas rotas aritméticas não concordaram; cálculo bloqueado."},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.description(), text);
  // Errors from the same factory compare unequal when their labels differ, and the refusal tests
  // rely on this to tell which input was rejected.
  EXPECT_NE(Error::nonPositive("Peso"), Error::nonPositive("Saídas"));
}

TEST(WeightBasedDose, CapsOnlyWhenTheMaximumIsBelowTheCalculatedDose) {
  struct Case {
    const char* weight;
    const char* dosePerKg;
    const char* maximum;
    const char* calculated;
    const char* finalDose;
    bool capped;
  };
  // For example, 12 × 15 = 180, and a maximum of 150 lowers the final dose to 150 and sets capped.
  // A maximum of exactly 180 or of 500 leaves the dose at 180, uncapped. 0.001 × 0.001 stays exact
  // at 0.000001.
  const Case cases[] = {
      {"12", "15", "", "180", "180", false},     {"12", "15", "150", "180", "150", true},
      {"12", "15", "180", "180", "180", false},  {"12", "15", "500", "180", "180", false},
      {"3.4", "0.1", "", "0.34", "0.34", false}, {"0.001", "0.001", "", "0.000001", "0.000001", false},
  };
  for (const auto& c : cases) {
    const auto result = math::weightBasedDose(d(c.weight), d(c.dosePerKg), opt(c.maximum));
    ASSERT_TRUE(result) << c.weight << " × " << c.dosePerKg;
    EXPECT_EQ(*result, (WeightBasedDoseResult{d(c.calculated), d(c.finalDose), c.capped})) << c.maximum;
    // The text form must match too, so 0.000001 prints in plain digits.
    EXPECT_EQ(result->finalDoseMg.toString(), c.finalDose);
  }
}

TEST(WeightBasedDose, RefusesEachInvalidInputWithItsLabelInOrder) {
  struct Case {
    const char* weight;
    const char* dosePerKg;
    const char* maximum;
    const char* label;
  };
  // The all-zero row reports "Peso", which shows weight is checked first, then dose per kg, then
  // the maximum. NaN is refused exactly like zero or a negative value.
  const Case cases[] = {
      {"0", "15", "", "Peso"},          {"-1", "15", "", "Peso"},          {"NaN", "15", "", "Peso"},
      {"0", "0", "0", "Peso"},          {"12", "0", "", "Dose por kg"},    {"12", "NaN", "0", "Dose por kg"},
      {"12", "15", "0", "Dose máxima"}, {"12", "15", "-5", "Dose máxima"}, {"12", "15", "NaN", "Dose máxima"},
  };
  for (const auto& c : cases) {
    const auto result = math::weightBasedDose(d(c.weight), d(c.dosePerKg), opt(c.maximum));
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error(), Error::nonPositive(c.label));
  }
  // Plain integers convert to Decimal, and the maximum may be left out.
  EXPECT_EQ(math::weightBasedDose(0, 15).error().description(), "Peso deve ser maior que zero.");
}

TEST(WeightBasedDose, AProductBeyondTheDecimalRangeIsRefusedNotShownAsNaN) {
  // Squaring 10^100 gives 10^200, and that product must end as arithmeticVerificationFailed, not
  // as a result holding NaN.
  const Decimal huge = d("1" + std::string(100, '0'));
  EXPECT_EQ(math::weightBasedDose(huge, huge).error(), Error::arithmeticVerificationFailed());
}

TEST(FixedVolumePreparation, ComputesMassVolumesAndDiluent) {
  struct Case {
    const char* stock;
    const char* target;
    const char* volume;
    const char* maximum;
    FixedVolumePreparationResult expected;
  };
  // The fields are mass, drug volume, diluent, final volume and concentration. For 5 per mL in 10
  // mL: mass 50, which is 1 mL of a 50 stock, leaving 9 mL of diluent. In the 3-to-1 row the
  // diluent ends in 7, so the two volumes add to exactly 1.
  const Case cases[] = {
      {"50", "5", "10", "", {d("50"), d("1"), d("9"), d("10"), d("5")}},
      {"50", "5", "10", "5", {d("50"), d("1"), d("9"), d("10"), d("5")}},
      {"5", "5", "10", "", {d("50"), d("10"), d("0"), d("10"), d("5")}},
      {"3",
       "1",
       "1",
       "",
       {d("1"), d("0.33333333333333333333333333333333333333"), d("0.66666666666666666666666666666666666667"), d("1"),
        d("1")}},
  };
  for (const auto& c : cases) {
    const auto result = math::fixedVolumePreparation(d(c.stock), d(c.target), d(c.volume), opt(c.maximum));
    ASSERT_TRUE(result) << c.stock << " → " << c.target;
    EXPECT_EQ(*result, c.expected) << c.stock << " → " << c.target;
    EXPECT_TRUE(math::verifyPreparation(*result, d(c.stock), d(c.target)));
  }
}

TEST(FixedVolumePreparation, RefusesInOrder) {
  struct Case {
    const char* stock;
    const char* target;
    const char* volume;
    const char* maximum;
    Error expected;
  };
  // Inputs are checked in this order: stock, target, volume, maximum, then target against maximum,
  // and only then whether the drug fits. Stock 5 at target 10 needs 20 mL of drug in 10 mL. With a
  // maximum of 4 the concentration error comes first, while a maximum of exactly 10 reaches the
  // volume error.
  const Case cases[] = {
      {"0", "5", "10", "", Error::nonPositive("Concentração da apresentação")},
      {"NaN", "0", "0", "0", Error::nonPositive("Concentração da apresentação")},
      {"50", "-5", "10", "", Error::nonPositive("Concentração final")},
      {"50", "5", "0", "", Error::nonPositive("Volume final")},
      {"50", "5", "10", "0", Error::nonPositive("Concentração máxima")},
      {"50", "5", "10", "4", Error::concentrationAboveVerifiedMaximum()},
      {"5", "10", "10", "4", Error::concentrationAboveVerifiedMaximum()},
      {"5", "10", "10", "", Error::drugVolumeExceedsFinalVolume()},
      {"5", "10", "10", "10", Error::drugVolumeExceedsFinalVolume()},
  };
  for (const auto& c : cases) {
    const auto result = math::fixedVolumePreparation(d(c.stock), d(c.target), d(c.volume), opt(c.maximum));
    ASSERT_FALSE(result) << c.stock << " " << c.target << " " << c.volume << " " << c.maximum;
    EXPECT_EQ(result.error(), c.expected) << result.error().description();
  }
}

TEST(FixedVolumePreparation, RoutesThatDisagreeAtTwelvePlacesBlockTheResult) {
  // With 10^26 mL the mass route is exact (7.5 × 10^25 mL of drug), while the
  // dilution factor 4 ÷ 3, rounded to 38 digits, moves the second route's
  // drug volume in the twelfth place.
  const Decimal volume = d("1" + std::string(26, '0'));
  EXPECT_EQ(math::fixedVolumePreparation(4, 3, volume).error(), Error::arithmeticVerificationFailed());
  // The same 4 and 3 at 10^20 mL still succeed, so the block depends on the volume's size, not on
  // the ratio.
  EXPECT_TRUE(math::fixedVolumePreparation(4, 3, d("1" + std::string(20, '0'))));
}

TEST(VerifyPreparation, RejectsATamperedResultOrInvalidConcentrations) {
  // The good result has 1 mL of drug and 9 mL of diluent. A 10^-12 drift fails, while 4 × 10^-13
  // rounds away at twelve places and passes. A zero stock or a NaN target fails even with an
  // untouched result.
  const auto good = math::fixedVolumePreparation(50, 5, 10).value();
  auto wrongVolume = good;
  wrongVolume.drugVolumeMl = d("1.000000000001");
  auto wrongDiluent = good;
  wrongDiluent.diluentVolumeMl = d("9.1");
  auto withinTolerance = good;
  withinTolerance.drugVolumeMl = d("1.0000000000004");
  EXPECT_FALSE(math::verifyPreparation(wrongVolume, 50, 5));
  EXPECT_FALSE(math::verifyPreparation(wrongDiluent, 50, 5));
  EXPECT_TRUE(math::verifyPreparation(withinTolerance, 50, 5));
  EXPECT_FALSE(math::verifyPreparation(good, 0, 5));
  EXPECT_FALSE(math::verifyPreparation(good, 50, Decimal::nan()));
}

TEST(ContinuousInfusion, ComputesRateVolumeAndFluidContributionUnrounded) {
  struct Case {
    const char* weight;
    const char* dose;
    const char* concentration;
    const char* hours;
    const char* rate;
    const char* volume;
    const char* fluid;
  };
  // The expected values fit rate = weight × dose × 60 ÷ (1000 × concentration), volume = rate ×
  // hours and fluid = volume ÷ weight × 24 ÷ hours. For example, 3.5 × 10 × 60 ÷ 1000 = 2.1, and
  // 2.1 ÷ 1.6 = 1.3125. Then 1.3125 × 12 = 15.75, 15.75 ÷ 3.5 = 4.5, and doubling gives 9. The
  // 0.18 row carries the 38-digit third through, giving 7.999… rather than 8.
  const Case cases[] = {
      {"10", "0.1", "0.06", "24", "1", "24", "2.4"},
      {"10", "0.1", "0.18", "24", "0.33333333333333333333333333333333333333", "7.9999999999999999999999999999999999999",
       "0.79999999999999999999999999999999999999"},
      {"3.5", "10", "1.6", "12", "1.3125", "15.75", "9"},
  };
  for (const auto& c : cases) {
    const auto result = math::continuousInfusion(d(c.weight), d(c.dose), d(c.concentration), d(c.hours));
    ASSERT_TRUE(result) << c.rate;
    EXPECT_EQ(result->rateMlPerHour.toString(), c.rate);
    EXPECT_EQ(result->medicationVolumeMl.toString(), c.volume);
    EXPECT_EQ(result->fluidContributionMlPerKgDay.toString(), c.fluid);
    EXPECT_TRUE(math::verifyContinuousInfusion(*result, d(c.weight), d(c.dose), d(c.concentration)));
  }
  // A maximum equal to the concentration is accepted.
  EXPECT_TRUE(math::continuousInfusion(10, d("0.1"), d("0.06"), 24, d("0.06")));
}

TEST(ContinuousInfusion, RefusesInOrder) {
  struct Case {
    const char* weight;
    const char* dose;
    const char* concentration;
    const char* hours;
    const char* maximum;
    Error expected;
  };
  // Inputs are checked in this order: weight, dose, concentration, duration, the maximum itself,
  // then concentration against the maximum.
  const Case cases[] = {
      {"0", "0", "0", "0", "0", Error::nonPositive("Peso")},
      {"10", "-0.1", "0", "0", "", Error::nonPositive("Dose ordenada")},
      {"10", "0.1", "NaN", "0", "", Error::nonPositive("Concentração final")},
      {"10", "0.1", "0.06", "0", "", Error::nonPositive("Duração planejada")},
      {"10", "0.1", "0.06", "24", "0", Error::nonPositive("Concentração máxima")},
      {"10", "0.1", "0.06", "24", "0.05", Error::concentrationAboveVerifiedMaximum()},
  };
  for (const auto& c : cases) {
    const auto result =
        math::continuousInfusion(d(c.weight), d(c.dose), d(c.concentration), d(c.hours), opt(c.maximum));
    ASSERT_FALSE(result) << c.expected.description();
    EXPECT_EQ(result.error(), c.expected) << result.error().description();
  }
}

TEST(VerifyContinuousInfusion, ComparesTheSecondRouteAtTwelvePlaces) {
  // The good rate is 1. A change at the twelfth place fails, while 0.9999999999996 rounds back to
  // 1 and passes.
  const auto good = math::continuousInfusion(10, d("0.1"), d("0.06"), 24).value();
  auto off = good;
  off.rateMlPerHour = d("1.000000000001");
  auto close = good;
  close.rateMlPerHour = d("0.9999999999996");
  EXPECT_FALSE(math::verifyContinuousInfusion(off, 10, d("0.1"), d("0.06")));
  EXPECT_TRUE(math::verifyContinuousInfusion(close, 10, d("0.1"), d("0.06")));
  EXPECT_FALSE(math::verifyContinuousInfusion(good, 0, d("0.1"), d("0.06")));
  EXPECT_FALSE(math::verifyContinuousInfusion(good, 10, Decimal::nan(), d("0.06")));
}

TEST(FluidBalance, ComputesNetAndNormalisedBalance) {
  struct Case {
    const char* other;
    const char* medication;
    const char* output;
    const char* window;
    FluidBalanceResult expected;
  };
  // Weight is 10 in every row. For example, intake 250 + 50 = 300, net 300 − 100 = 200, divided by
  // weight gives 20, and scaling by 24 ÷ 8 gives 60. All-zero volumes are valid.
  const Case cases[] = {
      {"500", "100", "700", "24", {d("600"), d("-100"), d("-10"), d("-10")}},
      {"500", "100", "700", "12", {d("600"), d("-100"), d("-10"), d("-20")}},
      {"0", "0", "0", "6", {d("0"), d("0"), d("0"), d("0")}},
      {"250", "50", "100", "8", {d("300"), d("200"), d("20"), d("60")}},
  };
  for (const auto& c : cases) {
    const auto result = math::fluidBalance(10, d(c.other), d(c.medication), d(c.output), d(c.window));
    ASSERT_TRUE(result) << c.window;
    EXPECT_EQ(*result, c.expected) << c.window;
  }
}

TEST(FluidBalance, ChecksWeightThenWindowThenEachVolume) {
  struct Case {
    const char* weight;
    const char* other;
    const char* medication;
    const char* output;
    const char* window;
    Error expected;
  };
  // Weight is checked first, then the window, which has its own error, then intake, medication and
  // output. Zero volumes pass, while negatives and NaN fail.
  const Case cases[] = {
      {"0", "-1", "-1", "-1", "0", Error::nonPositive("Peso")},
      {"10", "-1", "-1", "-1", "0", Error::invalidBalanceWindow()},
      {"10", "-1", "-1", "-1", "NaN", Error::invalidBalanceWindow()},
      {"10", "-1", "-1", "-1", "24", Error::nonPositive("Entradas")},
      {"10", "NaN", "0", "0", "24", Error::nonPositive("Entradas")},
      {"10", "0", "-0.5", "-1", "24", Error::nonPositive("Volume medicamentoso")},
      {"10", "0", "NaN", "0", "24", Error::nonPositive("Volume medicamentoso")},
      {"10", "0", "0", "-1", "24", Error::nonPositive("Saídas")},
      {"10", "0", "0", "NaN", "24", Error::nonPositive("Saídas")},
  };
  for (const auto& c : cases) {
    const auto result = math::fluidBalance(d(c.weight), d(c.other), d(c.medication), d(c.output), d(c.window));
    ASSERT_FALSE(result) << c.expected.description();
    EXPECT_EQ(result.error(), c.expected) << result.error().description();
  }
}

TEST(MedicationRounding, RoundsHalvesAwayFromZero) {
  // The trailing 5 lifts the twelfth place, and -2.5 goes to -3, not -2. 180 prints without added
  // zeros, and NaN stays NaN.
  EXPECT_EQ(math::rounded(d("0.3333333333335"), 12).toString(), "0.333333333334");
  EXPECT_EQ(math::rounded(d("-2.5"), 0).toString(), "-3");
  EXPECT_EQ(math::rounded(d("12.345"), 2).toString(), "12.35");
  EXPECT_EQ(math::rounded(d("180"), 2).toString(), "180");
  EXPECT_TRUE(math::rounded(Decimal::nan(), 2).isNaN());
}

}  // namespace
}  // namespace kv
