#pragma once
// Shared pieces of the stricter second reading: its words, their keys and
// the roles a key plays (title, relation word, record label, street word ...).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "finding_rules.hpp"
#include "kv/clinical-guards/name_lexicon.hpp"
#include "kv/clinical-guards/strict_reading.hpp"
#include "word_edges.hpp"

namespace kv::strict {

struct Word {
  std::string_view text;   // as written, punctuation included
  std::size_t offset = 0;  // byte offset in the reading
  std::string key;         // key(text), worked out once
  unsigned roles = 0;      // roles(key)
};

// Words split at white space and line breaks. A title glued to what follows
// it by a period or a colon ("Sra.Ana", "Paciente:Maria") gives two words.
std::vector<Word> words(std::string_view reading);

// Words are judged bare, as the identity guard reads them.
using word_edges::bare;
using word_edges::withoutFinalPeriod;
// The folded bare word without its final period: "Sra." and "SRA" give "sra".
std::string key(std::string_view word);

namespace role {
inline constexpr unsigned title = 1u << 0;         // a name may follow: "paciente", "tia", "chamada"
inline constexpr unsigned guardTitle = 1u << 1;    // one of the identity guard's own titles
inline constexpr unsigned strongTitle = 1u << 2;   // only a name follows: "Sra.", "Dona", "chamada"
inline constexpr unsigned abbreviation = 1u << 3;  // a title that may end with a period
inline constexpr unsigned pairStart = 1u << 4;     // first word of a two-word title: "filho de"
inline constexpr unsigned connector = 1u << 5;     // inside a name: "da", "dos", "e"
inline constexpr unsigned notAName = 1u << 6;      // eponyms, scores, places and grammatical words
inline constexpr unsigned recordLabel = 1u << 7;   // "pront.", "matrícula", "registro"
inline constexpr unsigned street = 1u << 8;        // "Rua", "Av.", "Travessa"
inline constexpr unsigned month = 1u << 9;         // "maio", "mai"
inline constexpr unsigned documentCue = 1u << 10;  // "CPF", "RG", "tel", "celular"
inline constexpr unsigned dateCue = 1u << 11;      // "em", "nascido", "DN"
inline constexpr unsigned unit = 1u << 12;         // "anos", "mg", "h": a number with it is a measure
}  // namespace role

unsigned roles(std::string_view key);
// Roles of a two-word title ("filho de", "se chama"), 0 when the pair is none.
unsigned pairRoles(std::string_view firstKey, std::string_view secondKey);

// "Maria", "Souza-Lima", "D'Ávila": a capital, then lower-case letters.
bool isTitleCase(std::string_view word);
// Title-case words run together: "McDonald", "MariaSouza" once an invisible
// joiner is gone, "Maria.Souza", "Maria_Souza".
bool isJoinedTitleCase(std::string_view word);
// "MARIA", "D'AVILA": two or more capitals and no lower-case letter.
bool isCapitals(std::string_view word);
// "flores", "são-josé": letters in lower case only.
bool isLowerCase(std::string_view word);

// How the word list lists a word; a null lexicon is the installed list, read on first need.
NameLexicon::Listing listing(std::string_view word, const NameLexicon* lexicon);

void addHard(StrictReading::Findings& findings, std::string_view code);
void addSoft(StrictReading::Findings& findings, std::string_view code);

// Where the rules report what they find. Without spots wanted, the first
// finding of a kind settles the verdict and a rule may stop looking.
class Reporter {
 public:
  Reporter(StrictReading::Findings& findings, std::vector<findings::Spot>* spots)
      : findings_(findings), spots_(spots) {}

  bool locating() const { return spots_ != nullptr; }
  // An identifier at [begin, end) of the reading; true when the rule may stop.
  bool identifier(std::string_view ruleId, std::size_t begin, std::size_t end) {
    findings_.identifierRemains = true;
    spot(ruleId, begin, end);
    return !locating();
  }
  void spot(std::string_view ruleId, std::size_t begin, std::size_t end) {
    if (spots_ != nullptr && end > begin) spots_->push_back({ruleId, begin, end});
  }
  StrictReading::Findings& findings() { return findings_; }

 private:
  StrictReading::Findings& findings_;
  std::vector<findings::Spot>* spots_;
};

void findNames(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon, Reporter& out);
void findNumbers(std::string_view reading, const std::vector<Word>& all, Reporter& out);
void findPlaces(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon, Reporter& out);

// Every stricter rule over one reading, with where each found something.
StrictReading::Findings examineLocated(std::string_view reading, const NameLexicon* lexicon,
                                       std::vector<findings::Spot>* spots);

}  // namespace kv::strict
