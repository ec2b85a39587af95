#pragma once
// Turns the command line's paths into the files the lint reads: files named on
// the command line are always read; directories are walked, reading only the
// files the lint can point at. Every path that cannot be read is reported,
// never skipped in silence.

#include <string>
#include <vector>

#include "kv/clinical-guards/clinical_lint.hpp"

namespace kv::lint_tool {

struct Gathered {
  std::vector<ClinicalLintFile> files;
  std::vector<std::string> errors;  // one Portuguese sentence per path that could not be read
};

Gathered gather(const std::vector<std::string>& arguments);

}  // namespace kv::lint_tool
