// libFuzzer target over PatientIdentityGuard::assess: never a crash, each
// finding code at most once and in its own list.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kv/clinical-guards/patient_identity_guard.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// True when every code occurs exactly once and belongs to allowed. An empty list passes, and a
// repeated code makes count return 2.
bool onlyOnceFrom(const std::vector<std::string>& codes, const std::vector<std::string_view>& allowed) {
  for (const auto& code : codes) {
    if (std::count(codes.begin(), codes.end(), code) != 1) return false;
    if (std::find(allowed.begin(), allowed.end(), code) == allowed.end()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto assessment = kv::PatientIdentityGuard::assess(text);
  // Each list is checked against its own three codes, so a soft code reported among the hard ones
  // aborts, and so does the reverse.
  check(onlyOnceFrom(assessment.hard, {"PATIENT_FULL_NAME", "INITIALS_AGE_DATE", "HOSPITAL_BED_DATE"}));
  check(onlyOnceFrom(assessment.soft, {"PATIENT_NAME", "INITIALS_AGE", "BED_REFERENCE"}));
  // isClear must agree exactly with both lists being empty.
  check(assessment.isClear() == (assessment.hard.empty() && assessment.soft.empty()));
  return 0;
}
