// Names the identity guard does not see: in capitals after a title, after a
// relation word or phrase ("avó", "de nome"), after a title and a comma,
// glued to an abbreviated title, with apostrophes or hyphens, and the rest of
// a labelled name that the de-identifier left after its "[NOME]" token.

#include <algorithm>
#include <array>
#include <optional>

#include "person_names.hpp"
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
      "ico"sv,
      "ica"sv,
      "icos"sv,
      "icas"sv,
      "ado"sv,
      "ada"sv,
      "ados"sv,
      "adas"sv,
      "ido"sv,
      "ida"sv,
      "idos"sv,
      "idas"sv,
      "ivo"sv,
      "iva"sv,
      "ivos"sv,
      "ivas"sv,
      "oso"sv,
      "osa"sv,
      "osos"sv,
      "osas"sv,
      "nte"sv,
      "ntes"sv,
      "ndo"sv,
      "vel"sv,
      "veis"sv,
      "al"sv,
      "ais"sv,
      "ar"sv,
      "ario"sv,
      "aria"sv,
      "ismo"sv,
      "ite"sv,
      "ites"sv,
      "ose"sv,
      "oses"sv,
      "oma"sv,
      "omas"sv,
      "emia"sv,
      "algia"sv,
      "patia"sv,
      "tomia"sv,
      "plasia"sv,
      "ncia"sv,
      "cao"sv,
      "coes"sv,
      "ema"sv,
      "eia"sv,
      "ua"sv,
      // and of the Latin names of germs: "STAPHYLOCOCCUS", "PSEUDOMONAS", "PNEUMONIAE"
      "coccus"sv,
      "bacter"sv,
      "monas"sv,
      "ae"sv,
  };

  for (const auto ending : endings) {
    if (folded.size() > ending.size() + 2 && folded.ends_with(ending)) return true;
  }
  return false;
}

// Spellings Portuguese words do not have but Brazilian given names often do
// ("KAUANNY", "KETLYN", "THAYLLA", "WESLEY"): k, w, y, a doubled consonant
// other than rr and ss, or th, ph, sh.
bool hasNameSpelling(std::string_view folded) {
  if (folded.find_first_of("kwy") != std::string_view::npos) return true;
  for (std::size_t at = 0; at + 1 < folded.size(); ++at) {
    const char c = folded[at];
    const char next = folded[at + 1];
    const bool consonant = c >= 'a' && c <= 'z' && std::string_view("aeiou").find(c) == std::string_view::npos;
    if (consonant && c == next && c != 'r' && c != 's') return true;
    if (next == 'h' && (c == 't' || c == 'p' || c == 's')) return true;
  }
  return false;
}

// Words listed both ways without a plural that still read as things, not
// names, when more words follow them ("LEITE MATERNO", "DOCE DE LEITE").
bool isCommonThing(std::string_view folded) {
  using namespace std::string_view_literals;
  static constexpr std::array things = {"leite"sv, "doce"sv, "cha"sv,   "cima"sv,  "onda"sv,
                                        "norte"sv, "sul"sv,  "oeste"sv, "capim"sv, "diesel"sv};
  return std::find(things.begin(), things.end(), folded) != things.end();
}

// Numbers in words are counts after a title ("SETE DIAS DE FEBRE"), though
// streets are named after them; "um", "uma" and "zero" are left to the word list.
bool isNumberWord(std::string_view folded) {
  return (roles(folded) & role::numberWord) && word_table::spelledDigit(folded) != 0 &&
         word_table::spelledDigit(folded) != 1;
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
  const word_table::Roles wordRoles = roles(folded);
  if ((wordRoles & (role::notAName | role::title)) || isNumberWord(folded)) return Weight::none;
  // A given name or surname counts in any letter case; one that is also an
  // ordinary word ("Rosa", "Campos") only written as a name, and beside another.
  const unsigned person = person_names::Lexicon::shared().kinds(folded);
  if (person & (person_names::kind::given | person_names::kind::surname)) {
    const bool written = isTitleCase(word) || isCapitals(word);
    if (!(person & person_names::kind::common) && (written || isLowerCase(word))) return Weight::strong;
    if (written && !(wordRoles & (role::month | role::unit))) return Weight::weak;
  }
  if (isTitleCase(word) || isJoinedTitleCase(word)) {
    if (!detached) return Weight::strong;
    // Where a sentence may start, a word that is also a common one ("Bom") says less.
    switch (listing(word, lexicon)) {
      case NameLexicon::Listing::common: return Weight::none;
      case NameLexicon::Listing::both: return Weight::weak;
      default: return Weight::strong;
    }
  }
  if (!isCapitals(word)) return Weight::none;
  switch (listing(word, lexicon)) {
    case NameLexicon::Listing::properNoun: return Weight::strong;
    case NameLexicon::Listing::both: return Weight::weak;
    case NameLexicon::Listing::unlisted: {
      if (folded.size() < 4 || !hasVowel(folded) || hasClinicalEnding(folded)) return Weight::none;
      const bool listMissing = (lexicon != nullptr ? *lexicon : NameLexicon::shared()).empty();
      const bool spelledAsName = hasNameSpelling(folded) && !hasDrugEnding(folded);
      return listMissing || spelledAsName ? Weight::weak : Weight::faint;
    }
    case NameLexicon::Listing::common: return Weight::none;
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

// Marks written between a title and a name: "Paciente - Maria", "Paciente:- Maria", "Paciente = Maria".
constexpr std::string_view leadMarks = "-:=|/>";

bool isLeadMarks(std::string_view word) {
  return !word.empty() && word.find_first_not_of(leadMarks) == std::string_view::npos;
}

std::string_view withoutTrailingLeadMarks(std::string_view word) {
  while (!word.empty() && leadMarks.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
  return word;
}

struct NameGroups {
  bool full = false;
  bool single = false;
};

std::size_t bareEnd(const Word& word) {
  const auto plain = withoutFinalPeriod(bare(word.text));
  return word.offset + static_cast<std::size_t>(plain.data() - word.text.data()) + plain.size();
}

std::size_t bareBegin(const Word& word) {
  const auto plain = bare(word.text);
  return word.offset + static_cast<std::size_t>(plain.data() - word.text.data());
}

// The index of the word ending a person field label that starts at `i`
// ("Titular do plano:", "Nome da mãe:"), or `i` when there is none.
std::size_t fieldLabelEnd(std::string_view reading, const std::vector<Word>& all, std::size_t i) {
  if (!(all[i].roles & role::personKey) || all[i].text.ends_with(':')) return i;
  for (std::size_t k = i + 1; k < all.size() && k <= i + 3; ++k) {
    const auto between = reading.substr(all[k - 1].offset, all[k].offset - all[k - 1].offset);
    if (between.find('\n') != std::string_view::npos) return i;
    const auto written = all[k].text;
    if (written.ends_with(':')) return k;
    const char last = written.back();
    if (last == '.' || last == ',' || last == ';' || last == '!' || last == '?') return i;
  }
  return i;
}

// Which kind of cue led to the name.
std::string_view titleRule(word_table::Roles titleRoles, std::string_view titleKey) {
  if (titleRoles & role::greeting) return "nome.saudacao";
  if (titleRoles & role::guardTitle) return "nome.titulo";
  if (roles(titleKey) & role::nameLabel) return "nome.rotulo";
  return "nome.parentesco";
}

// The name walk has three steps: find a cue to a person (a title, a relation
// word, a field label, a greeting), collect the words after it that may be
// the name, and weigh them. Each step is kept apart so that a new cue or a
// new kind of word changes one of them only.

// A cue to a person and how the text goes on after it.
struct Cue {
  std::size_t start = 0;        // first word after the cue
  word_table::Roles roles = 0;  // the cue's roles (a pair's, when two words make it)
  bool separated = false;       // marks stand between cue and name: "Paciente - Maria", "Titular do plano:"
  bool labelled = false;        // a field label of a few words
  bool extended = false;        // not one of the identity guard's own titles, or written apart from its name
  bool afterComma = false;
  // After a semicolon a new clause starts: only a known name continues the
  // cue there ("Paciente; Maria Souza", not "ao responsável.; Otite média").
  bool afterSemicolon = false;
  std::size_t nameFrom = 0;  // where the name may begin, past marks and qualifiers
};

// Step 1, find: the cue opening at word i, if any.
std::optional<Cue> findCue(std::string_view reading, const std::vector<Word>& all, std::size_t i) {
  // De-identifier tokens ("[NOME]") are not titles.
  if (all[i].text.starts_with('[') || all[i].text.size() > 24) return std::nullopt;
  Cue cue;
  cue.start = i + 1;
  // Two words first: "filho de", "se chama", "bom dia".
  if (i + 1 < all.size() && (all[i].roles & role::pairStart)) {
    cue.roles = pairRoles(all[i].key, all[i + 1].key);
    cue.start = i + 2;
  }
  // A field label of a few words that names a person: "Titular do plano:", "Contato de emergência:".
  if (cue.roles == 0) {
    if (const auto labelEnd = fieldLabelEnd(reading, all, i); labelEnd > i) {
      cue.roles = role::title | role::strongTitle;
      cue.start = labelEnd + 1;
      cue.separated = true;
      cue.labelled = true;
    }
  }
  if (cue.roles == 0) {
    cue.roles = all[i].roles;
    cue.start = i + 1;
    constexpr word_table::Roles leadsToName = role::title | role::greeting;
    if (!(cue.roles & leadsToName)) {
      // "Paciente:-", "Paciente=" end with the marks that lead to a name.
      const auto unmarked = withoutTrailingLeadMarks(all[i].text);
      if (unmarked.size() == all[i].text.size() || unmarked.empty()) return std::nullopt;
      cue.roles = rolesOf(unmarked);
      if (!(cue.roles & leadsToName)) return std::nullopt;
      cue.separated = true;
    }
    // "D." stands for "Dona" only written so.
    if (all[i].key == "d" && all[i].text != "D.") return std::nullopt;
  }

  cue.extended = cue.separated || !(cue.roles & role::guardTitle);
  if (!cue.separated) {
    const std::string_view cueWord = withoutQuotesAndBrackets(all[cue.start - 1].text);
    if (!cueWord.empty()) {
      const char last = cueWord.back();
      // A question or an exclamation closes the sentence; so does a period after a whole word.
      if (last == '!' || last == '?') return std::nullopt;
      if (last == '.' && !(rolesOf(cueWord) & role::abbreviation)) return std::nullopt;
      cue.afterSemicolon = last == ';';
      // After a comma or a semicolon a capitalised word may open a new clause.
      cue.afterComma = last == ',' || last == ';';
      cue.extended = cue.extended || cue.afterComma;
    }
  }

  std::size_t j = cue.start;
  // "Paciente - Maria", "Paciente : Maria", "Paciente => Maria"
  if (j < all.size() && isLeadMarks(all[j].text)) {
    ++j;
    cue.extended = true;
    cue.separated = true;
  }
  // "avó paterna Maria Souza", "responsável legal Ana Lima"
  if (j < all.size() && !(cue.roles & role::guardTitle) && (all[j].roles & role::relationQualifier)) ++j;
  cue.nameFrom = j;
  return cue;
}

// The words after a cue that may be its name.
struct Candidate {
  std::vector<Weight> names;
  bool initial = false;  // an initial ("J.") stood among them
  // Whether the first name word may be a given name on its own, when it ends
  // the name with punctuation or the text (`alone`) or when a word that is no
  // name follows it (`aloneFollowed`).
  bool alone = false;
  bool aloneFollowed = false;
  bool closed = false;  // punctuation or the text's end closed the name
  std::size_t firstName = 0;
  std::size_t lastName = 0;
};

// Step 2, collect: the name words after the cue, up to five, each weighed on
// its own; connectors and initials between them are passed over.
Candidate collectName(std::string_view reading, const std::vector<Word>& all, Cue cue, const NameLexicon* lexicon) {
  Candidate found;
  found.firstName = all.size();
  bool possessiveSkipped = false;
  const NameLexicon& list = lexicon != nullptr ? *lexicon : NameLexicon::shared();
  const std::size_t cueEnd = all[cue.start - 1].offset + all[cue.start - 1].text.size();
  std::size_t j = cue.nameFrom;
  for (; j < all.size() && found.names.size() < 5; ++j) {
    std::string_view written = all[j].text;
    if (isInitial(written)) {
      found.initial = true;
      continue;
    }
    // "Paciente -Maria Souza"
    if (found.names.empty() && written.size() > 1 && leadMarks.find(written.front()) != std::string_view::npos) {
      written.remove_prefix(std::min(written.find_first_not_of(leadMarks), written.size()));
      cue.separated = true;
      cue.extended = true;
    }
    const std::string_view word = withoutFinalPeriod(bare(written));
    const std::string folded = NameLexicon::folded(word);
    const word_table::Roles wordRoles = rolesOf(word);
    if (!found.names.empty() && (wordRoles & role::connector)) continue;
    // A person named through another: "sobrinho do Henrique", "filho da Severina", "RN do Joaquim".
    if (found.names.empty() && !possessiveSkipped && j == cue.start && folded != "e" && (wordRoles & role::connector)) {
      possessiveSkipped = true;
      continue;
    }
    // Apart from its cue, on another line or under a heading, a capitalised
    // common word starts a sentence rather than a name.
    const bool detached =
        cue.afterComma || cue.separated ||
        (cue.extended && (reading.substr(cueEnd, all[j].offset - cueEnd).find('\n') != std::string_view::npos ||
                          written.ends_with(':')));
    if (cue.afterSemicolon && !person_names::Lexicon::shared().isNameWord(folded)) break;
    const Weight weight = weigh(word, folded, detached, lexicon);
    if (weight == Weight::none) break;
    if (found.names.empty() && weight == Weight::weak && !(wordRoles & (role::month | role::unit))) {
      const auto listed = list.listing(word);
      // A given name listed both ways ("MARIA", "JOAO") has no plural,
      // where adjectives listed both ways ("PARDO") do; one the list lacks
      // may be spelt as only names are ("THAYLLA").
      const bool given = listed == NameLexicon::Listing::both && !list.listsPlural(word);
      const bool spelt = listed == NameLexicon::Listing::unlisted && !list.empty();
      found.alone = given || spelt;
      // Before more words, a plural form ("SANTOS", "DORES") or a thing
      // ("LEITE MATERNO") is not a name, nor a word spelt as a germ or a
      // drug may be ("ZIKA POSITIVO"); nor anything joined to what follows.
      const bool joined = j + 1 < all.size() && (all[j + 1].roles & role::connector);
      found.aloneFollowed = given && !joined && !folded.ends_with('s') && !isCommonThing(folded);
    }
    found.names.push_back(weight);
    found.firstName = std::min(found.firstName, j);
    found.lastName = j;
    if (endsName(written)) {
      found.closed = true;
      break;
    }
  }
  found.closed = found.closed || j >= all.size();
  return found;
}

// Step 3, weigh: one strong word is a name; weak words need company, or a
// cue that only a name follows ("Sra.", "Dona", a field label, a greeting:
// "Oi Rosa" greets a person, where "Rosa" alone may be a colour).
bool weighName(Candidate& candidate, const Cue& cue) {
  auto& names = candidate.names;
  if (names.size() == 1 && !candidate.initial && (candidate.closed ? candidate.alone : candidate.aloneFollowed)) {
    names.front() = Weight::strong;
  }
  if (candidate.initial && !names.empty()) names.push_back(Weight::weak);
  std::size_t strong = 0;
  std::size_t weak = 0;
  for (const auto weight : names) {
    strong += weight == Weight::strong ? 1 : 0;
    weak += weight == Weight::weak ? 1 : 0;
  }
  const std::size_t faint = names.size() - strong - weak;
  return strong > 0 || (weak >= 1 && weak + faint >= 2) ||
         (weak + faint >= 1 && (cue.roles & (role::strongTitle | role::greeting)));
}

void titledNames(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon, NameGroups& found,
                 Reporter& out) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto cue = findCue(reading, all, i);
    if (!cue) continue;
    auto candidate = collectName(reading, all, *cue, lexicon);
    if (!weighName(candidate, *cue)) continue;
    (candidate.names.size() >= 2 ? found.full : found.single) = true;
    if (candidate.firstName < all.size()) {
      const Word& cueWord = all[cue->start - 1];
      const bool colon = cueWord.text.ends_with(':');
      out.spot(cue->labelled || colon ? "nome.rotulo" : titleRule(cue->roles, cueWord.key),
               bareBegin(all[candidate.firstName]), bareEnd(all[candidate.lastName]));
    }
  }
}

// "Paciente: Ana Lima D’Ávila" leaves "[NOME] D'Ávila" once the label and
// the words the de-identifier could read are gone; "Souza‐Lima" leaves "[NOME]-Lima".
void nameLeftAfterToken(std::string_view reading, const NameLexicon* lexicon, NameGroups& found, Reporter& out) {
  static constexpr std::string_view token = "[NOME]";
  for (std::size_t at = reading.find(token); at != std::string_view::npos; at = reading.find(token, at + 1)) {
    std::string_view rest = reading.substr(at + token.size());
    if (rest.size() >= 2 && (rest[0] == '-' || rest[0] == '\'') && rest[1] != ' ' && rest[1] != '\n' &&
        !(rest[1] >= '0' && rest[1] <= '9')) {
      found.full = true;
      const auto tail = rest.substr(0, rest.find_first_of(" \t\r\n,;"));
      out.spot("nome.resto", at, at + token.size() + tail.size());
      continue;
    }
    // Surname first, as hospital systems print it: "SOUZA, MARIA" leaves
    // "[NOME], MARIA". Only a word the list knows as a name counts there,
    // since a description may follow a comma ("[NOME], Feminino, 5 anos").
    const bool afterComma = !rest.empty() && (rest[0] == ',' || rest[0] == ';');
    if (afterComma) rest.remove_prefix(1);
    std::size_t blanks = 0;
    while (blanks < rest.size() && (rest[blanks] == ' ' || rest[blanks] == '\t')) ++blanks;
    if (blanks == 0) continue;
    rest.remove_prefix(blanks);
    const std::string_view written = rest.substr(0, rest.find_first_of(" \t\r\n"));
    const std::string_view word = withoutFinalPeriod(bare(written));
    if (word.empty()) continue;
    if (afterComma) {
      const auto listed = listing(word, lexicon);
      const bool knownName = listed == NameLexicon::Listing::properNoun || listed == NameLexicon::Listing::both;
      if (knownName && (isTitleCase(word) || isCapitals(word)) &&
          weigh(word, NameLexicon::folded(word), true, lexicon) != Weight::none) {
        found.full = true;
        const auto wordAt = static_cast<std::size_t>(word.data() - reading.data());
        out.spot("nome.resto", at, wordAt + word.size());
      }
      continue;
    }
    if (weigh(word, NameLexicon::folded(word), false, lexicon) != Weight::none) {
      found.full = true;
      const auto wordAt = static_cast<std::size_t>(word.data() - reading.data());
      out.spot("nome.resto", at, wordAt + word.size());
    }
  }
}

}  // namespace

void findNames(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon, Reporter& out) {
  NameGroups found;
  auto& findings = out.findings();
  titledNames(reading, all, lexicon, found, out);
  nameLeftAfterToken(reading, lexicon, found, out);
  if (found.full) {
    addHard(findings, "PATIENT_FULL_NAME");
  } else if (found.single) {
    addSoft(findings, "PATIENT_NAME");
  }
}

}  // namespace kv::strict
