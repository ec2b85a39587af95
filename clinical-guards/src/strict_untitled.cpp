// Names with no title before them: two or more name words in a row
// ("maria souza", "JOSEFA ANDRADE LIMA", a name in quoted speech), a name
// word or a run of initials beside an age ("Severina, 50 anos", "Paciente
// KCFM, 45 anos"), and capitalised words no list knows, two or more inside a
// sentence ("encaminhada por Kaylane Wendrielly"), and a given name as the
// subject of what a note tells of a patient ("Severina apresentou febre").
// A clinical head before them ("doença de", "sinal de") makes them an
// eponym instead.

#include "person_names.hpp"
#include "strict_words.hpp"

namespace kv::strict {

namespace {

namespace kind = person_names::kind;

// Roles that make a word anything but a name.
constexpr word_table::Roles notNameRoles = role::title | role::notAName | role::month | role::unit | role::street |
                                           role::clinicalHead | role::documentCue | role::recordLabel | role::greeting;

bool endsClause(std::string_view written) {
  if (written.empty()) return false;
  const char last = written.back();
  return last == ',' || last == ';' || last == ':' || last == '.' || last == '!' || last == '?' || last == ')' ||
         last == '"';
}

bool lettersOnly(std::string_view word) { return isTitleCase(word) || isCapitals(word) || isLowerCase(word); }

// A clinical head right before, or before its "de": "doença de Crohn", "sinal de Murphy".
bool afterClinicalHead(const std::vector<Word>& all, std::size_t i) {
  if (i == 0) return false;
  if (all[i - 1].roles & role::clinicalHead) return true;
  return i >= 2 && (all[i - 1].roles & role::connector) && (all[i - 2].roles & role::clinicalHead);
}

// Where a sentence may start, a capitalised word says nothing of itself.
bool opensSentence(std::string_view reading, const std::vector<Word>& all, std::size_t i) {
  if (i == 0) return true;
  const auto previous = all[i - 1].text;
  const auto between =
      reading.substr(all[i - 1].offset + previous.size(), all[i].offset - all[i - 1].offset - previous.size());
  if (between.find('\n') != std::string_view::npos) return true;
  const char last = previous.back();
  return last == '.' || last == '!' || last == '?' || last == ':' || last == ';' || last == '-';
}

struct NameWord {
  unsigned person = 0;  // person_names kinds
  bool lower = false;
};

std::optional<NameWord> nameWord(const Word& word) {
  if (word.key.size() < 3 || (word.roles & notNameRoles)) return std::nullopt;
  const unsigned person = person_names::Lexicon::shared().kinds(word.key);
  if (!(person & (kind::given | kind::surname))) return std::nullopt;
  const auto plain = withoutFinalPeriod(bare(word.text));
  if (!lettersOnly(plain)) return std::nullopt;
  return NameWord{person, isLowerCase(plain)};
}

// The clinician's own name crosses: "Dra. Ana Souza avaliou".
bool afterClinician(const std::vector<Word>& all, std::size_t i) {
  return i > 0 && (all[i - 1].roles & role::clinician);
}

// Endings of drugs, germs and clinical words, which no list of names or words holds either.
bool looksClinical(std::string_view folded) {
  // Drug endings, but "-em" ("Bethlem", "Belém"), which names places and people too.
  if (hasDrugEnding(folded) && !folded.ends_with("em")) return true;
  static constexpr std::string_view endings[] = {"micina", "ilina", "ite", "ose", "oma", "emia", "ia", "ico",
                                                 "ica",    "al",    "ar",  "ase", "ux",  "ex",   "um"};
  for (const auto ending : endings) {
    if (folded.size() > ending.size() + 2 && folded.ends_with(ending)) return true;
  }
  return false;
}

// A word in title case that no list knows and no clinical ending explains: "Quendrix".
bool isUnknownCapitalised(const Word& word, const NameLexicon* lexicon) {
  const auto plain = withoutFinalPeriod(bare(word.text));
  // Cheap tests first: a capital to start with, then the lists, then the shape.
  const auto lead = plain.empty() ? 0 : static_cast<unsigned char>(plain.front());
  const bool capital = (lead >= 'A' && lead <= 'Z') || lead == 0xC3;
  return capital && plain.size() >= 3 && !(word.roles & notNameRoles) &&
         !person_names::Lexicon::shared().kinds(word.key) && !looksClinical(word.key) &&
         listing(plain, lexicon) == NameLexicon::Listing::unlisted && isTitleCase(plain);
}

// Name words in a row: "maria souza", "JOSEFA ANDRADE LIMA"; beside a known
// name word, a capitalised word no list knows is a rare name too ("Kauanny
// Wendrielly", "Xarlyzon Souza").
void nameRuns(const std::vector<Word>& all, const NameLexicon* lexicon, Reporter& out) {
  for (std::size_t i = 0; i < all.size();) {
    auto first = nameWord(all[i]);
    // A rare given name before a known one: "Xarlyzon Souza".
    const bool unknownFirst = !first && i + 1 < all.size() && !endsClause(all[i].text) &&
                              isUnknownCapitalised(all[i], lexicon) && nameWord(all[i + 1]) &&
                              !nameWord(all[i + 1])->lower;
    if (unknownFirst) first = NameWord{0, false};
    if (!first || afterClinicalHead(all, i) || afterClinician(all, i) || all[i].text.starts_with('[')) {
      ++i;
      continue;
    }
    std::size_t count = 1;
    bool known = !unknownFirst && !(first->person & kind::common);
    bool given = (first->person & kind::given) != 0;
    bool lower = first->lower;
    std::size_t last = i;
    std::size_t j = i + 1;
    while (!endsClause(all[last].text) && j < all.size()) {
      std::size_t next = j;
      // "Maria das Graças", "Ana e Souza" join only between name words.
      if ((all[next].roles & role::connector) && next + 1 < all.size() && !endsClause(all[next].text)) ++next;
      auto word = nameWord(all[next]);
      if (!word && !lower && isUnknownCapitalised(all[next], lexicon)) word = NameWord{0, false};
      if (!word || word->lower != lower) break;
      ++count;
      known = known || (word->person != 0 && !(word->person & kind::common));
      given = given || (word->person & kind::given);
      last = next;
      j = next + 1;
    }
    // In lower case a name needs a given name the list holds as nothing else.
    const bool isName = count >= 2 && known && (!lower || given);
    if (isName) {
      addHard(out.findings(), "PATIENT_FULL_NAME");
      const auto plain = withoutFinalPeriod(bare(all[last].text));
      const auto end = all[last].offset + static_cast<std::size_t>(plain.data() - all[last].text.data()) + plain.size();
      const auto begin = all[i].offset + static_cast<std::size_t>(bare(all[i].text).data() - all[i].text.data());
      out.spot("nome.lexico", begin, end);
    }
    i = last + 1;
  }
}

// "50 anos", "3a", "9 meses" starting at word k.
bool isAge(const std::vector<Word>& all, std::size_t k) {
  if (k >= all.size()) return false;
  const auto written = withoutFinalPeriod(bare(all[k].text));
  std::size_t digits = 0;
  while (digits < written.size() && written[digits] >= '0' && written[digits] <= '9') ++digits;
  if (digits == 0 || digits > 3) return false;
  const auto rest = written.substr(digits);
  // In capitals only the whole word: "50 ANOS", not "5 A" nor "3 M".
  const auto isAgeUnit = [](std::string_view unit) {
    return !unit.empty() && (unit.size() > 1 || (unit[0] >= 'a' && unit[0] <= 'z')) &&
           (isLowerCase(unit) || isCapitals(unit)) && (rolesOf(unit) & role::ageUnit);
  };
  if (!rest.empty()) return isAgeUnit(rest);
  return k + 1 < all.size() && isAgeUnit(withoutFinalPeriod(bare(all[k + 1].text)));
}

bool isInitialsRun(std::string_view word) {
  if (word.size() < 2 || word.size() > 5) return false;
  for (const char c : word) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

bool hasVowel(std::string_view word) { return word.find_first_of("AEIOU") != std::string_view::npos; }

// "Severina, 50 anos"; "Paciente KCFM, 45 anos", "Paciente MSC".
void namesBesideAge(const std::vector<Word>& all, const NameLexicon* lexicon, Reporter& out) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!isAge(all, i + 1)) continue;
    const auto plain = withoutFinalPeriod(bare(all[i].text));
    const bool ageNext = all[i].text.ends_with(',') || all[i + 1].text.front() != '(';
    const auto word = nameWord(all[i]);
    bool found = word && !(word->person & kind::common) && (word->person & kind::given) && ageNext &&
                 !afterClinicalHead(all, i) && !afterClinician(all, i);
    const bool afterPerson = i > 0 && (all[i - 1].roles & role::guardTitle) && !endsClause(all[i - 1].text);
    const bool listedWord = listing(plain, lexicon) == NameLexicon::Listing::common ||
                            listing(plain, lexicon) == NameLexicon::Listing::both;
    if (!found && afterPerson && isInitialsRun(plain) && !(all[i].roles & (notNameRoles | role::connector)) &&
        !listedWord) {
      found = ageNext || (!hasVowel(plain) && (endsClause(all[i].text) || i + 1 == all.size()));
    }
    if (!found) continue;
    addSoft(out.findings(), "PATIENT_NAME");
    const auto begin = all[i].offset + static_cast<std::size_t>(plain.data() - all[i].text.data());
    out.spot("nome.idade", begin, begin + plain.size());
  }
}

// "Severina apresentou febre", "Joaquim evoluiu bem", "Benício chegou": a
// given name that is nothing else, as the subject of what the note tells of
// a patient. Only written as a name: a word in lower case may be anything.
void namesBeforeVerb(const std::vector<Word>& all, Reporter& out) {
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    if (!(all[i + 1].roles & role::personVerb) || endsClause(all[i].text)) continue;
    const auto word = nameWord(all[i]);
    if (!word || word->lower || (word->person & kind::common) || !(word->person & kind::given)) continue;
    if (afterClinicalHead(all, i) || afterClinician(all, i) || all[i].text.starts_with('[')) continue;
    addSoft(out.findings(), "PATIENT_NAME");
    const auto plain = withoutFinalPeriod(bare(all[i].text));
    const auto begin = all[i].offset + static_cast<std::size_t>(plain.data() - all[i].text.data());
    out.spot("nome.verbo", begin, begin + plain.size());
  }
}

void unknownCapitalised(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon,
                        Reporter& out) {
  const auto unknown = [&](std::size_t k) { return isUnknownCapitalised(all[k], lexicon); };
  for (std::size_t i = 1; i + 1 < all.size(); ++i) {
    if (endsClause(all[i].text) || !unknown(i) || !unknown(i + 1) || opensSentence(reading, all, i) ||
        afterClinicalHead(all, i) || afterClinician(all, i)) {
      continue;
    }
    addHard(out.findings(), "PATIENT_FULL_NAME");
    const auto plain = withoutFinalPeriod(bare(all[i + 1].text));
    const auto end = all[i + 1].offset + static_cast<std::size_t>(plain.data() - all[i + 1].text.data()) + plain.size();
    out.spot("nome.desconhecido", all[i].offset, end);
    ++i;
  }
}

}  // namespace

void findUntitledNames(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon,
                       Reporter& out) {
  nameRuns(all, lexicon, out);
  namesBesideAge(all, lexicon, out);
  namesBeforeVerb(all, out);
  unknownCapitalised(reading, all, lexicon, out);
}

}  // namespace kv::strict
