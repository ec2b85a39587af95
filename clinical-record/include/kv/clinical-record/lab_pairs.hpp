#pragma once
// Laboratory results written as slash pairs in Brazilian notes ("Hb/Ht 10,2/31",
// "Na/K = 138/4,1"), read as numbers with the decimal comma accepted. It only
// reads: it never judges a value.

#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct LabPair {
  std::string left;   // short code of the first analyte, lower case ("hb")
  std::string right;  // short code of the second analyte ("ht")
  double leftValue = 0;
  double rightValue = 0;
  bool operator==(const LabPair&) const = default;
};

namespace LabPairExtractor {

// Every pair of the catalogue (hb/ht, na/k, ur/cr, tgo/tgp), grouped by
// catalogue entry and in text order within one entry. A match whose numbers
// cannot be read as plain decimal numbers (digits of another script, a value
// beyond the range of a double) is left out. Never fails.
std::vector<LabPair> extract(std::string_view text);

}  // namespace LabPairExtractor

}  // namespace kv
