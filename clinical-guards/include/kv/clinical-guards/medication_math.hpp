#pragma once
// Arithmetic behind the pediatric dose tools. Every quantity is a kv::Decimal,
// every input is validated before use, and the preparation and infusion
// results are computed by two independent routes that must agree at 12
// decimal places or the calculation is refused. Results are never rounded.

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "kv/core/decimal.hpp"

namespace kv {

struct WeightBasedDoseResult {
  Decimal calculatedDoseMg;
  Decimal finalDoseMg;
  bool wasCappedAtMaximum = false;
  bool operator==(const WeightBasedDoseResult&) const = default;
};

struct FixedVolumePreparationResult {
  Decimal drugMassMg;
  Decimal drugVolumeMl;
  Decimal diluentVolumeMl;
  Decimal finalVolumeMl;
  Decimal finalConcentrationMgPerMl;
  bool operator==(const FixedVolumePreparationResult&) const = default;
};

struct ContinuousInfusionResult {
  Decimal rateMlPerHour;
  Decimal medicationVolumeMl;
  Decimal fluidContributionMlPerKgDay;
  bool operator==(const ContinuousInfusionResult&) const = default;
};

struct FluidBalanceResult {
  Decimal totalInputMl;
  Decimal netBalanceMl;
  Decimal netBalanceMlPerKg;
  Decimal normalizedNetMlPerKgDay;
  bool operator==(const FluidBalanceResult&) const = default;
};

struct MedicationMathError {
  // `field` is the Portuguese label shown to the user ("Peso", "Dose máxima", ...).
  struct NonPositive {
    std::string field;
    bool operator==(const NonPositive&) const = default;
  };
  struct ConcentrationAboveVerifiedMaximum {
    bool operator==(const ConcentrationAboveVerifiedMaximum&) const = default;
  };
  struct DrugVolumeExceedsFinalVolume {
    bool operator==(const DrugVolumeExceedsFinalVolume&) const = default;
  };
  struct InvalidBalanceWindow {
    bool operator==(const InvalidBalanceWindow&) const = default;
  };
  struct ArithmeticVerificationFailed {
    bool operator==(const ArithmeticVerificationFailed&) const = default;
  };
  using Case = std::variant<NonPositive, ConcentrationAboveVerifiedMaximum, DrugVolumeExceedsFinalVolume,
                            InvalidBalanceWindow, ArithmeticVerificationFailed>;

  Case value;

  static MedicationMathError nonPositive(std::string field) { return {NonPositive{std::move(field)}}; }
  static MedicationMathError concentrationAboveVerifiedMaximum() { return {ConcentrationAboveVerifiedMaximum{}}; }
  static MedicationMathError drugVolumeExceedsFinalVolume() { return {DrugVolumeExceedsFinalVolume{}}; }
  static MedicationMathError invalidBalanceWindow() { return {InvalidBalanceWindow{}}; }
  static MedicationMathError arithmeticVerificationFailed() { return {ArithmeticVerificationFailed{}}; }

  // The Portuguese sentence shown unchanged to the user.
  std::string description() const;

  bool operator==(const MedicationMathError&) const = default;
};

template <class T>
using MedicationMathResult = std::expected<T, MedicationMathError>;

namespace PediatricMedicationMath {

[[nodiscard]] MedicationMathResult<WeightBasedDoseResult> weightBasedDose(
    Decimal weightKg, Decimal doseMgPerKg, std::optional<Decimal> maximumDoseMg = std::nullopt);

[[nodiscard]] MedicationMathResult<FixedVolumePreparationResult> fixedVolumePreparation(
    Decimal stockConcentrationMgPerMl, Decimal targetConcentrationMgPerMl, Decimal finalVolumeMl,
    std::optional<Decimal> verifiedMaximumMgPerMl = std::nullopt);

// Second route for a preparation: the drug volume through the dilution factor
// instead of the mass, and the volumes adding up to the final volume.
[[nodiscard]] bool verifyPreparation(const FixedVolumePreparationResult& result, Decimal stockConcentrationMgPerMl,
                                     Decimal targetConcentrationMgPerMl);

// orderedDoseMcgPerKgMinute is in micrograms per kg per minute.
[[nodiscard]] MedicationMathResult<ContinuousInfusionResult> continuousInfusion(
    Decimal weightKg, Decimal orderedDoseMcgPerKgMinute, Decimal finalConcentrationMgPerMl, Decimal plannedHours,
    std::optional<Decimal> verifiedMaximumMgPerMl = std::nullopt);

// Second route for an infusion: milligrams per hour divided by the concentration.
[[nodiscard]] bool verifyContinuousInfusion(const ContinuousInfusionResult& result, Decimal weightKg,
                                            Decimal orderedDoseMcgPerKgMinute, Decimal finalConcentrationMgPerMl);

[[nodiscard]] MedicationMathResult<FluidBalanceResult> fluidBalance(Decimal weightKg, Decimal otherInputMl,
                                                                    Decimal medicationInputMl, Decimal outputMl,
                                                                    Decimal windowHours);

// `scale` digits after the point, halves away from zero.
Decimal rounded(Decimal value, int scale);

}  // namespace PediatricMedicationMath

}  // namespace kv
