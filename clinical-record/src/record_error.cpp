/*
 * Builds an error's text from its kind's raw value, adding the expected and actual version numbers
 * only for a version conflict.
 */
#include "kv/clinical-record/record_error.hpp"

namespace kv {

std::string ClinicalRecordError::description() const {
  std::string text(rawValue(kind_));
  if (kind_ == Kind::versionConflict) {
    text += "(expected: " + std::to_string(expected_) + ", actual: " + std::to_string(actual_) + ")";
  }
  return text;
}

}  // namespace kv
