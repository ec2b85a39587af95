#pragma once
// Source checks for the clinical screens and their sample data, for build
// time: no font below the 11-point floor in interface code (written literally
// or hidden behind a conditional), and no long digit runs (which could be real
// identifiers) in the string literals of seed, fixture or sample files. It
// works on paths and contents handed to it and reads no file itself.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kv/core/enum.hpp"

namespace kv {

struct ClinicalLintFile {
  std::string path;
  std::string contents;

  // The last path component ("a/b/X.swift" gives "X.swift"; trailing slashes are ignored).
  std::string fileName() const;

  bool operator==(const ClinicalLintFile&) const = default;
};

struct ValidationFinding {
  enum class Severity { error, warning };

  std::string id;
  Severity severity = Severity::error;
  std::string message;

  bool operator==(const ValidationFinding&) const = default;
};

template <>
struct EnumTraits<ValidationFinding::Severity> {
  static constexpr std::array entries = {
      std::pair{ValidationFinding::Severity::error, std::string_view{"error"}},
      std::pair{ValidationFinding::Severity::warning, std::string_view{"warning"}},
  };
};

struct ClinicalLintReport {
  std::vector<ValidationFinding> findings;
  std::size_t filesScanned = 0;

  // True when no finding is an error.
  bool passed() const;

  bool operator==(const ClinicalLintReport&) const = default;
};

namespace ClinicalLint {

inline constexpr int version = 1;
// A system font call with a size of 6 to 10 points.
inline constexpr std::string_view literalSizePattern = R"(font\(\.system\(size: ?[^)]*\b(?:6|7|8|9|10)(?:\.[0-9]+)?\b)";
// A size argument whose conditional expression has a branch of 6 to 10 points.
inline constexpr std::string_view conditionalSizePattern = R"(size: ?[^)\n]*\?[^)\n]*\b(?:6|7|8|9|10)(?:\.[0-9]+)?\b)";
inline constexpr std::array<std::string_view, 1> typographyExemptFiles = {"ClinicalCaseStandard.swift"};
// The start of a UUID: a line holding one is left out of the digit-run rule.
inline constexpr std::string_view identifierLikePattern = "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}";

// Files in path order (stable), each with its typography findings, then its seed findings.
ClinicalLintReport report(const std::vector<ClinicalLintFile>& files);
// ".swift" files outside the exempt list; at most one finding per line, the
// literal form winning over the conditional one. Lines count from 1; CR LF is
// one line break, as are LF, CR and the other Unicode line breaks.
std::vector<ValidationFinding> typographyFindings(const ClinicalLintFile& file);
// One finding per string literal holding a masked-length digit run, per line,
// lines with a UUID start excepted.
std::vector<ValidationFinding> seedFindings(const ClinicalLintFile& file);
// The file name holds "seed", "fixture" or "sample", or the path holds "/seed" (ignoring case).
bool isSeedFile(const ClinicalLintFile& file);
// Text between pairs of double quotes, escapes not interpreted; a literal still
// open at the end is dropped.
std::vector<std::string> stringLiterals(std::string_view text);

// Where a finding of this lint points, read back from its message, so that
// tools can print "path:line:" for editors.
struct Location {
  std::string path;
  std::size_t line = 0;
  bool operator==(const Location&) const = default;
};
std::optional<Location> location(const ValidationFinding& finding);

}  // namespace ClinicalLint

}  // namespace kv
