#pragma once
// Turns the command line's paths into the files the lint reads: files named on
// the command line are always read; directories are walked, reading only the
// files the lint can point at. Every path that cannot be read is reported,
// never skipped in silence.

#include <cstddef>
#include <string>
#include <vector>

#include "kv/clinical-guards/clinical_lint.hpp"

namespace kv::lint_tool {

// Largest file read: a source or sample file is far smaller, and a larger
// one (a sparse file of a terabyte costs no disk) must not take the memory.
inline constexpr std::size_t largestFile = 8 << 20;

struct Gathered {
  std::vector<ClinicalLintFile> files;
  // One Portuguese sentence per path that could not be read, or that was not
  // read because it is larger than largestFile; names printable.
  std::vector<std::string> errors;
  std::size_t tooLarge = 0;  // of those, the files over largestFile
};

Gathered gather(const std::vector<std::string>& arguments);

}  // namespace kv::lint_tool
