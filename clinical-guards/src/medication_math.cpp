/*
 * Pediatric medication arithmetic over Decimal: weight-based doses with an optional cap,
 * fixed-volume dilutions, continuous infusion rates and fluid balances. Each calculator checks its
 * inputs first and returns a MedicationMathError naming the first bad field in Portuguese. It then
 * computes, and before returning it rechecks the result through a second arithmetic route, a NaN
 * scan, or both. The preparation and infusion verifiers are public too, so a stored result can be
 * checked again against the inputs it came from. description turns each error alternative into one
 * Portuguese sentence.
 */
#include "kv/clinical-guards/medication_math.hpp"

#include <type_traits>

namespace kv {

namespace {

// The routes must agree at this many decimal places.
constexpr int verificationScale = 12;

// NaN is not positive: every comparison with it is false.
bool isPositive(const Decimal& value) { return Decimal(0) < value; }

// Rounding both values to 12 places lets routes that differ only in the last digits of a division
// agree. For example, 0.1234567890124 and 0.1234567890123 both round to 0.123456789012.
bool agreeAtVerificationScale(const Decimal& a, const Decimal& b) {
  return a.rounded(verificationScale) == b.rounded(verificationScale);
}

// Returns std::unexpected so that a caller can write return nonPositive("Peso") inside any
// MedicationMathResult<T> function.
std::unexpected<MedicationMathError> nonPositive(const char* field) {
  return std::unexpected(MedicationMathError::nonPositive(field));
}

std::unexpected<MedicationMathError> verificationFailed() {
  return std::unexpected(MedicationMathError::arithmeticVerificationFailed());
}

// A result past the decimal range (NaN) is never shown as a number.
template <class... D>
bool anyNaN(const D&... values) {
  // This is a fold over ||, so it is true as soon as any argument is NaN.
  return (values.isNaN() || ...);
}

// Milligrams per hour through milligrams first, then divided by the concentration.
Decimal secondRouteRate(const Decimal& weightKg, const Decimal& doseMcgPerKgMinute, const Decimal& concentration) {
  // For 10 kg at 5 mcg/kg/min and 1 mg/mL: 50 mcg/min, 3000 mcg/h, 3 mg/h, then 3 mL/h. This
  // matches the single-division formula in continuousInfusion, but rounds at different points.
  return (((doseMcgPerKgMinute * weightKg) * 60) / 1000) / concentration;
}

}  // namespace

// Dispatches on the held alternative at compile time. The final branch takes every alternative not
// named above.
std::string MedicationMathError::description() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, NonPositive>) {
          return c.field + " deve ser maior que zero.";
        } else if constexpr (std::is_same_v<C, ConcentrationAboveVerifiedMaximum>) {
          return "Concentração acima do máximo documental verificado.";
        } else if constexpr (std::is_same_v<C, DrugVolumeExceedsFinalVolume>) {
          return "O volume do fármaco excede o volume final solicitado.";
        } else if constexpr (std::is_same_v<C, InvalidBalanceWindow>) {
          return "A janela do balanço deve ser maior que zero.";
        } else {
          return "As duas rotas aritméticas não concordaram; cálculo bloqueado.";
        }
      },
      value);
}

namespace PediatricMedicationMath {

MedicationMathResult<WeightBasedDoseResult> weightBasedDose(Decimal weightKg, Decimal doseMgPerKg,
                                                            std::optional<Decimal> maximumDoseMg) {
  // The checks run in a fixed order, so the first failing field is the one reported. A NaN weight
  // is reported here as non-positive.
  if (!isPositive(weightKg)) return nonPositive("Peso");
  if (!isPositive(doseMgPerKg)) return nonPositive("Dose por kg");
  if (maximumDoseMg && !isPositive(*maximumDoseMg)) return nonPositive("Dose máxima");

  const Decimal calculated = weightKg * doseMgPerKg;
  // A product past the decimal range is reported as a failed verification instead of being
  // returned as a number.
  if (calculated.isNaN()) return verificationFailed();
  // A maximum equal to the calculated dose does not cap it.
  const Decimal finalDose = maximumDoseMg && *maximumDoseMg < calculated ? *maximumDoseMg : calculated;
  // For 12 kg at 15 mg/kg the dose is 180 mg. A 150 mg maximum gives 150 with the capped flag set;
  // a 200 mg maximum gives 180 with the flag clear.
  return WeightBasedDoseResult{calculated, finalDose, finalDose < calculated};
}

MedicationMathResult<FixedVolumePreparationResult> fixedVolumePreparation(
    Decimal stockConcentrationMgPerMl, Decimal targetConcentrationMgPerMl, Decimal finalVolumeMl,
    std::optional<Decimal> verifiedMaximumMgPerMl) {
  const Decimal& stock = stockConcentrationMgPerMl;
  const Decimal& target = targetConcentrationMgPerMl;
  if (!isPositive(stock)) return nonPositive("Concentração da apresentação");
  if (!isPositive(target)) return nonPositive("Concentração final");
  if (!isPositive(finalVolumeMl)) return nonPositive("Volume final");
  if (verifiedMaximumMgPerMl) {
    if (!isPositive(*verifiedMaximumMgPerMl)) return nonPositive("Concentração máxima");
    // A target equal to the verified maximum passes; only a strictly higher one is refused.
    if (*verifiedMaximumMgPerMl < target) {
      return std::unexpected(MedicationMathError::concentrationAboveVerifiedMaximum());
    }
  }

  // For stock 50 mg/mL, target 5 mg/mL and 20 mL final: mass 100 mg, drug volume 2 mL, diluent 18
  // mL.
  const Decimal mass = target * finalVolumeMl;
  const Decimal drugVolume = mass / stock;
  // This happens only when the target is above the stock. An equal target passes with zero
  // diluent.
  if (finalVolumeMl < drugVolume) return std::unexpected(MedicationMathError::drugVolumeExceedsFinalVolume());
  const FixedVolumePreparationResult result{mass, drugVolume, finalVolumeMl - drugVolume, finalVolumeMl, target};
  // Rechecks the result through the dilution factor, 50/5 = 10 and 20/10 = 2 mL, and checks that
  // drug plus diluent gives back the final volume.
  if (!verifyPreparation(result, stock, target)) return verificationFailed();
  return result;
}

bool verifyPreparation(const FixedVolumePreparationResult& result, Decimal stockConcentrationMgPerMl,
                       Decimal targetConcentrationMgPerMl) {
  // Checking positivity before dividing keeps a zero target out of the divisor. The verifier
  // answers false here rather than returning an error.
  if (!isPositive(stockConcentrationMgPerMl) || !isPositive(targetConcentrationMgPerMl)) return false;
  const Decimal dilutionFactor = stockConcentrationMgPerMl / targetConcentrationMgPerMl;
  const Decimal drugVolume = result.finalVolumeMl / dilutionFactor;
  return agreeAtVerificationScale(drugVolume, result.drugVolumeMl) &&
         agreeAtVerificationScale(result.drugVolumeMl + result.diluentVolumeMl, result.finalVolumeMl);
}

MedicationMathResult<ContinuousInfusionResult> continuousInfusion(Decimal weightKg, Decimal orderedDoseMcgPerKgMinute,
                                                                  Decimal finalConcentrationMgPerMl,
                                                                  Decimal plannedHours,
                                                                  std::optional<Decimal> verifiedMaximumMgPerMl) {
  const Decimal& weight = weightKg;
  const Decimal& dose = orderedDoseMcgPerKgMinute;
  const Decimal& concentration = finalConcentrationMgPerMl;
  if (!isPositive(weight)) return nonPositive("Peso");
  if (!isPositive(dose)) return nonPositive("Dose ordenada");
  if (!isPositive(concentration)) return nonPositive("Concentração final");
  if (!isPositive(plannedHours)) return nonPositive("Duração planejada");
  if (verifiedMaximumMgPerMl) {
    if (!isPositive(*verifiedMaximumMgPerMl)) return nonPositive("Concentração máxima");
    if (*verifiedMaximumMgPerMl < concentration) {
      return std::unexpected(MedicationMathError::concentrationAboveVerifiedMaximum());
    }
  }

  const Decimal rate = ((dose * weight) * 60) / (concentration * 1000);
  const Decimal medicationVolume = rate * plannedHours;
  // This is mL/kg per day. At 3 mL/h and 10 kg it gives 3·24/10 = 7.2.
  const Decimal fluidContribution = (rate * 24) / weight;
  const ContinuousInfusionResult result{rate, medicationVolume, fluidContribution};
  // Only the rate has a second route. The volume and the contribution are then checked for NaN
  // separately, since the route check does not cover them.
  if (!verifyContinuousInfusion(result, weight, dose, concentration)) return verificationFailed();
  if (anyNaN(medicationVolume, fluidContribution)) return verificationFailed();
  return result;
}

bool verifyContinuousInfusion(const ContinuousInfusionResult& result, Decimal weightKg,
                              Decimal orderedDoseMcgPerKgMinute, Decimal finalConcentrationMgPerMl) {
  if (!isPositive(weightKg) || !isPositive(orderedDoseMcgPerKgMinute) || !isPositive(finalConcentrationMgPerMl)) {
    return false;
  }
  return agreeAtVerificationScale(secondRouteRate(weightKg, orderedDoseMcgPerKgMinute, finalConcentrationMgPerMl),
                                  result.rateMlPerHour);
}

MedicationMathResult<FluidBalanceResult> fluidBalance(Decimal weightKg, Decimal otherInputMl, Decimal medicationInputMl,
                                                      Decimal outputMl, Decimal windowHours) {
  if (!isPositive(weightKg)) return nonPositive("Peso");
  // A non-positive window gets its own error rather than the generic non-positive one.
  if (!isPositive(windowHours)) return std::unexpected(MedicationMathError::invalidBalanceWindow());
  // Zero is a valid volume here; a missing (NaN) one is not.
  if (otherInputMl.isNaN() || otherInputMl < 0) return nonPositive("Entradas");
  if (medicationInputMl.isNaN() || medicationInputMl < 0) return nonPositive("Volume medicamentoso");
  if (outputMl.isNaN() || outputMl < 0) return nonPositive("Saídas");

  const Decimal totalInput = otherInputMl + medicationInputMl;
  const Decimal net = totalInput - outputMl;
  const Decimal netPerKg = net / weightKg;
  // For other 500, medication 100, output 400, 10 kg and 12 h: total 600, net 200, 20 mL/kg, then
  // 20·24/12 = 40 per 24 h. A negative net is allowed.
  const Decimal normalized = ((net / weightKg) * 24) / windowHours;
  if (anyNaN(totalInput, net, netPerKg, normalized)) return verificationFailed();
  return FluidBalanceResult{totalInput, net, netPerKg, normalized};
}

Decimal rounded(Decimal value, int scale) { return value.rounded(scale); }

}  // namespace PediatricMedicationMath

}  // namespace kv
