// Names the identity guard does not see: in capitals after a title, after a
// relation word or phrase ("avó", "de nome"), after a title and a comma,
// glued to an abbreviated title, with apostrophes or hyphens, and the rest of
// a labelled name that the de-identifier left after its "[NOME]" token.

#include <array>

#include "strict_words.hpp"

namespace kv::strict {

namespace {

enum class Weight { none, weak, strong };

// Endings of clinical adjectives and nouns ("eupneico", "hidratado",
// "gemente", "bronquiolite"): an unlisted word in capitals with one of them
// is not taken for a name.
bool hasClinicalEnding(std::string_view folded) {
  using namespace std::string_view_literals;
  static constexpr std::array endings = {
      "ico"sv,  "ica"sv,  "icos"sv, "icas"sv,  "ado"sv,  "ada"sv,   "ados"sv,  "adas"sv,   "ido"sv,   "ida"sv,
      "idos"sv, "idas"sv, "ivo"sv,  "iva"sv,   "ivos"sv, "ivas"sv,  "oso"sv,   "osa"sv,    "osos"sv,  "osas"sv,
      "nte"sv,  "ntes"sv, "ndo"sv,  "vel"sv,   "veis"sv, "al"sv,    "ais"sv,   "ar"sv,     "ario"sv,  "aria"sv,
      "ismo"sv, "ite"sv,  "ites"sv, "ose"sv,   "oses"sv, "oma"sv,   "omas"sv,  "emia"sv,   "algia"sv, "patia"sv,
      "tomia"sv, "plasia"sv, "ncia"sv, "cao"sv, "coes"sv, "ema"sv,  "eia"sv,   "ua"sv,
  };

  for (const auto ending : endings) {
    if (folded.size() > ending.size() + 2 && folded.ends_with(ending)) return true;
  }
  return false;
}

// How much a word after a title says "name". Title case is the writer's own
// sign of a name; a word in capitals has none, so the word list decides:
// listed only capitalised is a name word, listed both ways (Maria, Lima, but
// also Alto, Grande) or not at all (Aline, but also BEG, afebril) only
// counts beside another name word, and a common word is never one.
// `detached`: after a new title the word stands on another line or opens a
// heading ("pela tia\nExame: ..."), where a capital says nothing.
Weight weigh(std::string_view word, const std::string& folded, bool detached, const NameLexicon* lexicon) {
  const unsigned wordRoles = roles(folded);
  if (wordRoles & (role::notAName | role::title)) return Weight::none;
  if (isTitleCase(word)) {
    if (detached && listing(word, lexicon) == NameLexicon::Listing::common) return Weight::none;
    return Weight::strong;
  }
  if (!isCapitals(word)) return Weight::none;
  switch (listing(word, lexicon)) {
    case NameLexicon::Listing::properNoun:
      return Weight::strong;
    case NameLexicon::Listing::both:
      return Weight::weak;
    case NameLexicon::Listing::unlisted:
      return folded.size() >= 4 && !hasClinicalEnding(folded) ? Weight::weak : Weight::none;
    case NameLexicon::Listing::common:
      return Weight::none;
  }
  return Weight::none;
}

bool endsName(std::string_view word) {
  if (word.empty()) return false;
  const char last = word.back();
  return last == ',' || last == ';' || last == ':' || last == '!' || last == '?' || last == ')' || last == '.';
}

std::string_view withoutQuotesAndBrackets(std::string_view word) {
  while (!word.empty() && (word.front() == '"' || word.front() == '\'' || word.front() == ')' || word.front() == ']')) {
    word.remove_prefix(1);
  }
  while (!word.empty() && (word.back() == '"' || word.back() == '\'' || word.back() == ')' || word.back() == ']')) {
    word.remove_suffix(1);
  }
  return word;
}

struct NameGroups {
  bool full = false;
  bool single = false;
};

void titledNames(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon,
                 NameGroups& found) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    // De-identifier tokens ("[NOME]") are not titles.
    if (all[i].text.starts_with('[') || all[i].text.size() > 24) continue;
    const std::string first = key(all[i].text);
    unsigned titleRoles = 0;
    std::size_t start = i + 1;
    if (i + 1 < all.size() && (roles(first) & role::pairStart)) {
      titleRoles = pairRoles(first, key(all[i + 1].text));
      start = i + 2;
    }
    if (titleRoles == 0) {
      titleRoles = roles(first);
      start = i + 1;
      if (!(titleRoles & role::title)) continue;
      // "D." stands for "Dona" only written so.
      if (first == "d" && all[i].text != "D.") continue;
    }

    const std::string_view titleWord = withoutQuotesAndBrackets(all[start - 1].text);
    bool extended = !(titleRoles & role::guardTitle);
    if (!titleWord.empty()) {
      const char last = titleWord.back();
      if (last == '!' || last == '?' || last == ';') continue;
      if (last == '.' && !(roles(key(titleWord)) & role::abbreviation)) continue;
      if (last == ',') extended = true;
    }

    std::size_t j = start;
    // "Paciente - Maria", "Paciente : Maria"
    if (j < all.size() && (all[j].text == "-" || all[j].text == ":")) {
      ++j;
      extended = true;
    }
    std::vector<Weight> names;
    for (; j < all.size() && names.size() < 5; ++j) {
      const std::string_view written = all[j].text;
      const std::string_view word = withoutFinalPeriod(bare(written));
      const std::string folded = NameLexicon::folded(word);
      if (!names.empty() && (roles(folded) & role::connector)) continue;
      const std::size_t titleEnd = all[start - 1].offset + all[start - 1].text.size();
      const bool detached = extended && (reading.substr(titleEnd, all[j].offset - titleEnd).find('\n') !=
                                             std::string_view::npos ||
                                         written.ends_with(':'));
      const Weight weight = weigh(word, folded, detached, lexicon);
      if (weight == Weight::none) break;
      names.push_back(weight);
      if (endsName(written)) break;
    }
    std::size_t strong = 0;
    for (const auto weight : names) strong += weight == Weight::strong ? 1 : 0;
    const std::size_t weak = names.size() - strong;
    const bool isName = strong > 0 || weak >= 2 || (weak == 1 && (titleRoles & role::strongTitle));
    if (!isName) continue;
    (names.size() >= 2 ? found.full : found.single) = true;
  }
}

// "Paciente: Ana Lima D’Ávila" leaves "[NOME] D'Ávila" once the label and
// the words the de-identifier could read are gone; "Souza‐Lima" leaves "[NOME]-Lima".
void nameLeftAfterToken(std::string_view reading, const NameLexicon* lexicon, NameGroups& found) {
  static constexpr std::string_view token = "[NOME]";
  for (std::size_t at = reading.find(token); at != std::string_view::npos; at = reading.find(token, at + 1)) {
    std::string_view rest = reading.substr(at + token.size());
    if (rest.size() >= 2 && (rest[0] == '-' || rest[0] == '\'') && rest[1] != ' ' && rest[1] != '\n' &&
        !(rest[1] >= '0' && rest[1] <= '9')) {
      found.full = true;
      continue;
    }
    std::size_t blanks = 0;
    while (blanks < rest.size() && (rest[blanks] == ' ' || rest[blanks] == '\t')) ++blanks;
    if (blanks == 0) continue;
    rest.remove_prefix(blanks);
    const std::string_view written = rest.substr(0, rest.find_first_of(" \t\r\n"));
    const std::string_view word = withoutFinalPeriod(bare(written));
    if (word.empty()) continue;
    if (weigh(word, NameLexicon::folded(word), false, lexicon) != Weight::none) found.full = true;
  }
}

}  // namespace

void findNames(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon,
               StrictReading::Findings& findings) {
  NameGroups found;
  titledNames(reading, all, lexicon, found);
  nameLeftAfterToken(reading, lexicon, found);
  if (found.full) {
    addHard(findings, "PATIENT_FULL_NAME");
  } else if (found.single) {
    addSoft(findings, "PATIENT_NAME");
  }
}

}  // namespace kv::strict
