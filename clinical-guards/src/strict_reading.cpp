/*
 * Turns a reading into findings. Both examine overloads pass an optional name lexicon to
 * examineLocated, which splits the reading into words once. It then runs every finder in a fixed
 * order against one Reporter, which fills the findings and, when given, the spot list.
 */
#include "kv/clinical-guards/strict_reading.hpp"

#include <algorithm>

#include "kv/core/text_normal.hpp"
#include "strict_words.hpp"

namespace kv::StrictReading {

std::string normalised(std::string_view text) { return text::visibleForm(text); }

namespace {

Findings examineWith(std::string_view reading, const NameLexicon* lexicon) {
  return strict::examineLocated(reading, lexicon, nullptr);
}

}  // namespace

// The installed list is read only when a word needs it.
Findings examine(std::string_view reading) { return examineWith(reading, nullptr); }

Findings examine(std::string_view reading, const NameLexicon& lexicon) { return examineWith(reading, &lexicon); }

}  // namespace kv::StrictReading

namespace kv::strict {

StrictReading::Findings examineLocated(std::string_view reading, const NameLexicon* lexicon,
                                       std::vector<findings::Spot>* spots) {
  StrictReading::Findings findings;
  Reporter out(findings, spots);
  const auto all = words(reading);
  findNames(reading, all, lexicon, out);
  findUntitledNames(reading, all, lexicon, out);
  findNumbers(reading, all, out);
  // Digits read aloud and structured records are searched only when positions are being located or
  // when the findings hold no identifier yet.
  if (out.locating() || !findings.identifierRemains) findReadDigits(reading, all, out);
  findPlaces(reading, all, lexicon, out);
  if (out.locating() || !findings.identifierRemains) findStructures(reading, all, out);
  return findings;
}

}  // namespace kv::strict
