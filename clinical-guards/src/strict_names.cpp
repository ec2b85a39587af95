// Names the identity guard does not see: in capitals after a title, after a
// relation word or phrase ("avó", "de nome"), after a title and a comma,
// glued to an abbreviated title, with apostrophes or hyphens, and the rest of
// a labelled name that the de-identifier left after its "[NOME]" token.

#include <array>

#include "strict_words.hpp"

namespace kv::strict {

namespace {

// strong: a name word on its own; weak: one beside another name word;
// faint: only beside a word the list knows as a name, or after "Sra." and kin.
enum class Weight { none, faint, weak, strong };

bool hasVowel(std::string_view folded) { return folded.find_first_of("aeiouy") != std::string_view::npos; }

// "A." or "J." inside a name: an initial counts once a name word follows it.
bool isInitial(std::string_view written) {
  return written.size() == 2 && written[1] == '.' && written[0] >= 'A' && written[0] <= 'Z';
}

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
// also Alto, Grande) counts beside another name word, not at all (Kauanny,
// but also VDRL, MEROPENEM) only beside a listed one, and a common word is
// never one. Without the list every unknown word in capitals counts as if
// listed both ways: the boundary then refuses more, never less.
// `detached`: the word follows its title after a comma, on another line or
// opens a heading, where a capitalised common word starts a sentence
// ("Paciente, Feminino", "pela tia\nExame: ...") rather than a name.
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
    case NameLexicon::Listing::unlisted: {
      if (folded.size() < 4 || !hasVowel(folded) || hasClinicalEnding(folded)) return Weight::none;
      const bool listMissing = (lexicon != nullptr ? *lexicon : NameLexicon::shared()).empty();
      return listMissing ? Weight::weak : Weight::faint;
    }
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
    const std::string& first = all[i].key;
    unsigned titleRoles = 0;
    std::size_t start = i + 1;
    if (i + 1 < all.size() && (all[i].roles & role::pairStart)) {
      titleRoles = pairRoles(first, all[i + 1].key);
      start = i + 2;
    }
    if (titleRoles == 0) {
      titleRoles = all[i].roles;
      start = i + 1;
      if (!(titleRoles & role::title)) continue;
      // "D." stands for "Dona" only written so.
      if (first == "d" && all[i].text != "D.") continue;
    }

    const std::string_view titleWord = withoutQuotesAndBrackets(all[start - 1].text);
    bool extended = !(titleRoles & role::guardTitle);
    bool afterComma = false;
    if (!titleWord.empty()) {
      const char last = titleWord.back();
      if (last == '!' || last == '?' || last == ';') continue;
      if (last == '.' && !(roles(key(titleWord)) & role::abbreviation)) continue;
      afterComma = last == ',';
      extended = extended || afterComma;
    }

    std::size_t j = start;
    // "Paciente - Maria", "Paciente : Maria"
    if (j < all.size() && (all[j].text == "-" || all[j].text == ":")) {
      ++j;
      extended = true;
    }
    // "avó paterna Maria Souza", "responsável legal Ana Lima"
    if (j < all.size() && !(titleRoles & role::guardTitle)) {
      const std::string& qualifier = all[j].key;
      if (qualifier == "materna" || qualifier == "materno" || qualifier == "paterna" || qualifier == "paterno" ||
          qualifier == "legal") {
        ++j;
      }
    }
    std::vector<Weight> names;
    bool initial = false;
    for (; j < all.size() && names.size() < 5; ++j) {
      const std::string_view written = all[j].text;
      if (isInitial(written)) {
        initial = true;
        continue;
      }
      const std::string_view word = withoutFinalPeriod(bare(written));
      const std::string folded = NameLexicon::folded(word);
      if (!names.empty() && (roles(folded) & role::connector)) continue;
      const std::size_t titleEnd = all[start - 1].offset + all[start - 1].text.size();
      const bool detached = afterComma ||
                            (extended && (reading.substr(titleEnd, all[j].offset - titleEnd).find('\n') !=
                                              std::string_view::npos ||
                                          written.ends_with(':')));
      Weight weight = weigh(word, folded, detached, lexicon);
      if (weight == Weight::none) break;
      // A given name listed both ways ("MARIA", "JOAO") stands alone at the
      // end of a name, where adjectives listed both ways ("PARDO") have plurals.
      const NameLexicon& list = lexicon != nullptr ? *lexicon : NameLexicon::shared();
      if (weight == Weight::weak && names.empty() && (endsName(written) || j + 1 == all.size()) &&
          !(roles(folded) & (role::month | role::unit)) && list.listing(word) == NameLexicon::Listing::both &&
          !list.listsPlural(word)) {
        weight = Weight::strong;
      }
      names.push_back(weight);
      if (endsName(written)) break;
    }
    if (initial && !names.empty()) names.push_back(Weight::weak);
    std::size_t strong = 0;
    std::size_t weak = 0;
    for (const auto weight : names) {
      strong += weight == Weight::strong ? 1 : 0;
      weak += weight == Weight::weak ? 1 : 0;
    }
    const std::size_t faint = names.size() - strong - weak;
    const bool isName = strong > 0 || (weak >= 1 && weak + faint >= 2) ||
                        (weak + faint >= 1 && (titleRoles & role::strongTitle));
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
