#include "kv/clinical-record/lab_pairs.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

#include "kv/core/regex.hpp"

namespace kv::LabPairExtractor {

namespace {

struct CatalogueEntry {
  std::string_view left;
  std::string_view right;
  std::string_view names;
};

// Applied in this order; the element symbols Na and K are case-sensitive, the
// spelled-out names are not.
constexpr std::array<CatalogueEntry, 4> catalogue = {{
    {"hb", "ht", R"((?i:hb|hgb)\s*/\s*(?i:ht|hct))"},
    {"na", "k", R"((?:Na|NA|(?i:s[oó]dio))\s*/\s*(?:K|(?i:pot[aá]ssio)))"},
    {"ur", "cr", R"((?i:ur|ureia|uréia)\s*/\s*(?i:cr|creat|creatinina))"},
    {"tgo", "tgp", R"((?i:tgo|ast)\s*/\s*(?i:tgp|alt))"},
}};

constexpr std::string_view numberPattern = R"([-+]?\d+(?:[.,]\d+)?)";

std::string pairPattern(std::string_view names) {
  std::string pattern(names);
  pattern += R"(\s*[:=]?\s*()";
  pattern += numberPattern;
  pattern += R"()\s*/\s*()";
  pattern += numberPattern;
  pattern += ")";
  return pattern;
}

// One compiled expression per entry; an entry whose expression does not
// compile stays empty and is passed over.
const std::array<std::optional<Regex>, catalogue.size()>& expressions() {
  static const auto compiled = [] {
    std::array<std::optional<Regex>, catalogue.size()> all;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
      if (auto regex = Regex::compile(pairPattern(catalogue[i].names))) all[i] = std::move(*regex);
    }
    return all;
  }();
  return compiled;
}

// The whole text must be a plain ASCII decimal number once the comma is read
// as a point: \d also matches digits of other scripts, which are not read, and
// a value a double cannot hold is not read either.
std::optional<double> readNumber(std::string_view text) {
  std::string plain(text.starts_with('+') ? text.substr(1) : text);
  for (char& c : plain) {
    if (c == ',') c = '.';
  }
  const std::size_t digitsFrom = plain.starts_with('-') ? 1 : 0;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (plain.size() == digitsFrom || !isDigit(plain[digitsFrom]) || !isDigit(plain.back())) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
  if (error != std::errc{} || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string_view slice(std::string_view text, const TextRange& range) {
  if (range.begin == std::string::npos || range.end == std::string::npos) return {};
  return text.substr(range.begin, range.end - range.begin);
}

}  // namespace

std::vector<LabPair> extract(std::string_view text) {
  std::vector<LabPair> pairs;
  const auto& compiled = expressions();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (!compiled[i]) continue;
    for (const auto& match : compiled[i]->findAll(text)) {
      if (match.groups.size() < 2) continue;
      const auto first = readNumber(slice(text, match.groups[0]));
      const auto second = readNumber(slice(text, match.groups[1]));
      if (!first || !second) continue;
      pairs.push_back({std::string(catalogue[i].left), std::string(catalogue[i].right), *first, *second});
    }
  }
  return pairs;
}

}  // namespace kv::LabPairExtractor
