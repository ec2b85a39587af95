#pragma once
// Shared pieces of the stricter second reading: its words, their keys and
// the roles a key plays (title, relation word, record label, street word ...).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "finding_rules.hpp"
#include "kv/clinical-guards/name_lexicon.hpp"
#include "kv/clinical-guards/strict_reading.hpp"
#include "word_edges.hpp"
#include "word_table.hpp"

namespace kv::strict {

struct Word {
  std::string_view text;        // as written, punctuation included
  std::size_t offset = 0;       // byte offset in the reading
  std::string key;              // key(text), worked out once
  word_table::Roles roles = 0;  // roles(key)
};

// Words split at white space and line breaks. A title glued to what follows
// it by a period or a colon ("Sra.Ana", "Paciente:Maria") gives two words.
std::vector<Word> words(std::string_view reading);

// Words are judged bare, as the identity guard reads them.
using word_edges::bare;
using word_edges::withoutFinalPeriod;
// The folded bare word without its final period: "Sra." and "SRA" give "sra".
std::string key(std::string_view word);

using word_table::pairRoles;
using word_table::roles;
namespace role = word_table::role;
// Roles of a word as written. A one-letter word keeps its accent: "à" and
// "é" are grammar, not the unit "a" (years) nor the connector "e".
word_table::Roles rolesOf(std::string_view written);

// "Maria", "Souza-Lima", "D'Ávila": a capital, then lower-case letters.
bool isTitleCase(std::string_view word);
// Title-case words run together: "McDonald", "MariaSouza" once an invisible
// joiner is gone, "Maria.Souza", "Maria_Souza".
bool isJoinedTitleCase(std::string_view word);
// "MARIA", "D'AVILA": two or more capitals and no lower-case letter.
bool isCapitals(std::string_view word);
// "flores", "são-josé": letters in lower case only.
bool isLowerCase(std::string_view word);

// Endings of drug names ("dipirona", "omeprazol", "captopril"), which no word list carries.
bool hasDrugEnding(std::string_view folded);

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
void findUntitledNames(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon,
                       Reporter& out);
void findNumbers(std::string_view reading, const std::vector<Word>& all, Reporter& out);
// The number rules on the digits a reader sees where the text spells or hides them.
void findReadDigits(std::string_view reading, const std::vector<Word>& all, Reporter& out);
// Structured records whose person or identifier fields hold a value.
void findStructures(std::string_view reading, const std::vector<Word>& all, Reporter& out);
// Dates beyond the numeric shapes; true when the reporter may stop.
bool findDates(std::string_view reading, const std::vector<Word>& all, Reporter& out);
void findPlaces(std::string_view reading, const std::vector<Word>& all, const NameLexicon* lexicon, Reporter& out);

// Every stricter rule over one reading, with where each found something.
StrictReading::Findings examineLocated(std::string_view reading, const NameLexicon* lexicon,
                                       std::vector<findings::Spot>* spots);

}  // namespace kv::strict
