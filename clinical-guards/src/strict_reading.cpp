#include "kv/clinical-guards/strict_reading.hpp"

#include <algorithm>

#include "kv/core/text_normal.hpp"
#include "strict_words.hpp"

namespace kv::StrictReading {

std::string normalised(std::string_view text) { return text::visibleForm(text); }

namespace {

Findings examineWith(std::string_view reading, const NameLexicon* lexicon) {
  Findings findings;
  const auto all = strict::words(reading);
  strict::findNames(reading, all, lexicon, findings);
  strict::findNumbers(reading, all, findings);
  strict::findPlaces(reading, all, lexicon, findings);
  return findings;
}

}  // namespace

// The installed list is read only when a word needs it.
Findings examine(std::string_view reading) { return examineWith(reading, nullptr); }

Findings examine(std::string_view reading, const NameLexicon& lexicon) { return examineWith(reading, &lexicon); }

}  // namespace kv::StrictReading
