#pragma once
// Finds what still identifies a patient in Portuguese clinical text after
// numbers and dates are gone: a name after a title, initials with an age, a
// bed with a hospital or unit, each made identifying by a date.

#include <string>
#include <string_view>
#include <vector>

namespace kv::PatientIdentityGuard {

struct Assessment {
  std::vector<std::string> hard;  // identifying findings
  std::vector<std::string> soft;  // partial signals

  bool isClear() const { return hard.empty() && soft.empty(); }

  bool operator==(const Assessment&) const = default;
};

inline constexpr std::string_view refusalMessage =
    "Isso identifica um paciente (nome, iniciais com idade e data, ou leito com hospital e data). "
    "Retire antes de enviar.";

// Each group holds the name words found after one title ("paciente", "Sra.", "filho de" ...).
std::vector<std::vector<std::string>> titledNames(std::string_view text);

// Codes, each at most once: hard "PATIENT_FULL_NAME", "INITIALS_AGE_DATE",
// "HOSPITAL_BED_DATE"; soft "PATIENT_NAME", "INITIALS_AGE", "BED_REFERENCE".
[[nodiscard]] Assessment assess(std::string_view text);

}  // namespace kv::PatientIdentityGuard
