/*
 * Turns a reading into words, gives each word its folded key and its word-table roles, and holds
 * the shape tests the stricter rules share. words() splits at ASCII and Unicode white space and
 * lets addGlued cut a glued title off the word after it. Only then does it fill in key and roles,
 * so every piece, glued or not, is keyed on its own text. The case tests are whole-word Unicode
 * regexes, each built once. addHard and addSoft record each finding code once, however many spots
 * a rule reports.
 */
#include "strict_words.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "kv/core/regex.hpp"
#include "kv/core/text.hpp"

namespace kv::strict {

namespace {

using word_edges::isAsciiSeparator;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool startsWithLetter(std::string_view text) {
  if (text.empty()) return false;
  // A non-ASCII lead byte counts as a letter without being decoded, so "Sra.Ágata" splits while
  // "Sra.5" does not.
  if (static_cast<unsigned char>(text.front()) < 0x80) return isAsciiLetter(text.front());
  return true;  // accented letters; anything else is rare right after a glued title
}

// Splits "Sra.Ana" after the period of an abbreviated title and "Paciente:Maria" after the colon.
void addGlued(std::vector<Word>& out, std::string_view word, std::size_t offset) {
  // Stops one byte before the end, so a final period or colon never splits: "Sra." and "Paciente:"
  // stay whole.
  for (std::size_t at = 0; at + 1 < word.size(); ++at) {
    const char c = word[at];
    if (c != ':' && c != '.') continue;
    if (!startsWithLetter(word.substr(at + 1))) continue;
    // A period splits only after a key with the abbreviation role. "Sra.Ana" gives "Sra." and
    // "Ana", but "Dr.Silva" stays one word because "dr" has no such role. A colon splits after
    // anything.
    if (c == '.' && !(roles(key(word.substr(0, at))) & role::abbreviation)) continue;
    // "Sr.ª" and "Sr.a" are one title, not a title and a word.
    const auto rest = word.substr(at + 1);
    if (c == '.' && (rest == "\u00AA" || rest == "a" || rest == "ta" || rest == "as")) break;
    // The first piece keeps its period or colon, so clause and final-period tests still see it.
    // The rest recurses with its own offset, so "Sra.Ana:Maria" gives three words.
    out.push_back({word.substr(0, at + 1), offset, {}, 0});
    addGlued(out, word.substr(at + 1), offset + at + 1);
    return;
  }
  out.push_back({word, offset, {}, 0});
}

word_table::Roles rolesOfKey(std::string_view written, const std::string& folded) {
  const word_table::Roles held = roles(folded);
  // Only a one-byte key that holds some role is checked. An accented single letter such as "à"
  // folds to "a", which would read as a unit, so it takes notAName instead.
  if (folded.size() != 1 || held == 0) return held;
  const auto plain = bare(written);
  const bool accented = !plain.empty() && static_cast<unsigned char>(plain.front()) >= 0x80;
  return accented ? role::notAName : held;
}

}  // namespace

word_table::Roles rolesOf(std::string_view written) {
  const std::string folded = key(written);
  return rolesOfKey(written, folded);
}

std::vector<Word> words(std::string_view reading) {
  std::vector<Word> result;
  std::size_t wordStart = 0;
  const auto flush = [&](std::size_t end) {
    if (end > wordStart) addGlued(result, reading.substr(wordStart, end - wordStart), wordStart);
  };
  for (std::size_t offset = 0; offset < reading.size();) {
    const auto lead = static_cast<unsigned char>(reading[offset]);
    // ASCII bytes are one code point; any other lead byte takes the length of its UTF-8 sequence,
    // so offset steps from one code point to the next.
    const std::size_t length = lead < 0x80 ? 1 : text::codePointAt(reading, offset).length;
    // Latin-1 letters (lead byte 0xC3) are never white space.
    const bool separator = lead < 0x80 ? isAsciiSeparator(reading[offset])
                           : lead == 0xC3
                               ? false
                               : text::isWhitespaceOrNewline(text::firstCodePoint(reading.substr(offset, length)));
    // A separator ends the word before it. A run of separators gives no empty word, because flush
    // needs end past wordStart.
    if (separator) {
      flush(offset);
      wordStart = offset + length;
    }
    offset += length;
  }
  flush(reading.size());
  for (auto& word : result) {
    word.key = key(word.text);
    word.roles = rolesOfKey(word.text, word.key);
  }
  return result;
}

std::string key(std::string_view word) {
  std::string folded = NameLexicon::folded(withoutFinalPeriod(bare(word)));
  // Ordinal indicators read as the letters they abbreviate: "Srª" is "sra", "nº" is "no".
  if (folded.find('\xC2') != std::string::npos) {
    folded = text::replacingAll(text::replacingAll(folded, "\u00AA", "a"), "\u00BA", "o");
  }
  return folded;
}

bool isTitleCase(std::string_view word) {
  // An optional capital and apostrophe, then a capital, at least one lower-case letter, and any
  // hyphen or apostrophe parts. "D'Ávila" and "Souza-Lima" pass; a lone "A" or "ANA" does not.
  static const Regex shape = Regex::fixed(R"((?:\p{Lu}')?\p{Lu}\p{Ll}+(?:['\-]\p{Lu}?\p{Ll}+)*)");
  return shape.matchesWhole(word);
}

bool isJoinedTitleCase(std::string_view word) {
  // Joined by a dot, a slash or an underscore, each part has three letters or
  // more, so that "Hb/Ht" stays a lab pair.
  static const Regex shape =
      Regex::fixed(R"(\p{Lu}\p{Ll}+(?:\p{Lu}\p{Ll}+)+|\p{Lu}\p{Ll}{2,}(?:[._/]\p{Lu}\p{Ll}{2,})+)");
  return shape.matchesWhole(word);
}

bool isCapitals(std::string_view word) {
  // Each part needs two capitals or more, so a single initial is never capitals.
  static const Regex shape = Regex::fixed(R"((?:\p{Lu}')?\p{Lu}{2,}(?:['\-]\p{Lu}{2,})*)");
  return shape.matchesWhole(word);
}

bool isLowerCase(std::string_view word) {
  static const Regex shape = Regex::fixed(R"(\p{Ll}+(?:['\-]\p{Ll}+)*)");
  return shape.matchesWhole(word);
}

bool hasDrugEnding(std::string_view folded) {
  using namespace std::string_view_literals;
  static constexpr std::array endings = {"ina"sv,  "ona"sv, "ol"sv,  "em"sv,  "ato"sv, "ida"sv,   "azol"sv,
                                         "pril"sv, "vir"sv, "mab"sv, "pam"sv, "lam"sv, "xacino"sv};
  // An ending counts only when more than two bytes stand before it: "ol" needs five bytes or more,
  // so "sol" fails and "carol" passes.
  for (const auto ending : endings) {
    if (folded.size() > ending.size() + 2 && folded.ends_with(ending)) return true;
  }
  return false;
}

NameLexicon::Listing listing(std::string_view word, const NameLexicon* lexicon) {
  return (lexicon != nullptr ? *lexicon : NameLexicon::shared()).listing(word);
}

void addHard(StrictReading::Findings& findings, std::string_view code) {
  // A code already present is not added again, so repeated spots of one rule leave a single code.
  if (std::find(findings.hard.begin(), findings.hard.end(), code) == findings.hard.end()) {
    findings.hard.emplace_back(code);
  }
}

void addSoft(StrictReading::Findings& findings, std::string_view code) {
  if (std::find(findings.soft.begin(), findings.soft.end(), code) == findings.soft.end()) {
    findings.soft.emplace_back(code);
  }
}

}  // namespace kv::strict
