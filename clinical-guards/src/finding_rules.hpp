#pragma once
// The rules behind a refusal, one row each: the id the editor and the tests
// refer to, its kind, the line the physician reads and the marker that
// replaces what it found. A rule that locates something names its row.

#include <cstddef>
#include <string_view>
#include <vector>

#include "kv/clinical-guards/excerpt_findings.hpp"

namespace kv::findings {

struct Rule {
  std::string_view id;
  FindingKind kind;
  std::string_view label;
  std::string_view marker;
};

// Every rule; ids are unique.
const std::vector<Rule>& rules();
// The row of an id; an unknown id reads as a generic identifier.
const Rule& rule(std::string_view id);

// Where a rule found something, as byte offsets of the reading it examined.
struct Spot {
  std::string_view ruleId;
  std::size_t begin = 0;
  std::size_t end = 0;
};

}  // namespace kv::findings
