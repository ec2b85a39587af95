#pragma once
// The stricter second reading behind ExcerptIssuer::issue. It judges the text
// as a reader sees it and looks for what the first reading lets through:
// names in capitals or after relation words, identifiers whose digits are
// spread out by blanks or odd separators, dates in other shapes, e-mail and
// street addresses. It never rewrites anything: the excerpt stays the
// de-identified text of the first reading, or is refused.

#include <string>
#include <string_view>
#include <vector>

#include "kv/clinical-guards/name_lexicon.hpp"

namespace kv::StrictReading {

struct Findings {
  std::vector<std::string> hard;  // identity codes, as PatientIdentityGuard names them
  std::vector<std::string> soft;
  bool identifierRemains = false;  // a number, date, address or e-mail that still points at someone

  bool isClear() const { return hard.empty() && soft.empty() && !identifierRemains; }
  bool operator==(const Findings&) const = default;
};

// The text as a reader sees it (see text::visibleForm).
std::string normalised(std::string_view text);

// What the stricter rules find in one reading, normally the normalised,
// de-identified and masked candidate of an excerpt (its tokens such as
// "[NOME]" and masks "•••" are understood). Uses the installed word list.
[[nodiscard]] Findings examine(std::string_view reading);
// The same with a given word list (an empty one stands for a missing file).
[[nodiscard]] Findings examine(std::string_view reading, const NameLexicon& lexicon);

}  // namespace kv::StrictReading
