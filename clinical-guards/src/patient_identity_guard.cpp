/*
 * Finds signs that a clinical text identifies a patient and sorts them into hard and soft
 * findings. titledNames splits the text into words at white space, works out each word's folded
 * key on first use, and after each one- or two-word title gathers up to five name-shaped words.
 * assess turns any group of two or more words into a hard full-name finding, and otherwise any
 * group into a soft one. Regex searches for initials with an age, a bed number, a date and a
 * hospital word then add their own findings. A date raises initials, or a bed with a hospital
 * word, from soft to hard.
 */
#include "kv/clinical-guards/patient_identity_guard.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "kv/clinical-guards/name_lexicon.hpp"
#include "kv/core/regex.hpp"
#include "kv/core/text.hpp"
#include "word_edges.hpp"
#include "word_table.hpp"

namespace kv::PatientIdentityGuard {

namespace {

using word_edges::bare;
using word_edges::endsWithAny;
using word_edges::isAsciiSeparator;
using word_edges::sequenceLength;
using word_edges::startsWithAny;
using word_edges::withoutFinalPeriod;

using namespace std::string_view_literals;

bool isTitle(const std::string& key) { return word_table::roles(key) & word_table::role::guardTitle; }
bool isTwoWordTitle(const std::string& first, const std::string& second) {
  return word_table::pairRoles(first, second) & word_table::role::guardTitle;
}
// The titles that may be written with a final period.
bool isAbbreviation(const std::string& key) { return word_table::roles(key) & word_table::role::guardAbbreviation; }
// As written: "Da" is no connector to the guard.
bool isConnector(std::string_view written) { return word_table::roles(written) & word_table::role::connector; }
// Capitalised words that are not names: eponyms, scores, places, team and test words.
bool isNonName(const std::string& key) { return word_table::roles(key) & word_table::role::guardNotAName; }

// Matched against a whole word: a capital, at least one lower-case letter, then optionally a
// hyphen and a second capitalised part. "Maria" and "Souza-Lima" pass; "MARIA" and "M" do not.
const Regex& nameShape() {
  static const Regex r = Regex::fixed(R"([A-ZÀ-Ý][a-zà-ÿ]{1,}(?:-[A-ZÀ-Ý][a-zà-ÿ]+)?)");
  return r;
}
const Regex& datePattern() {
  static const Regex r = Regex::fixed(
      R"((?i)\b\d{1,2}\s*\/\s*\d{1,2}(?:\s*\/\s*\d{2,4})?\b|\b\d{1,2}\s+de\s+(?:janeiro|fevereiro|mar[cç]o|abril|maio|junho|julho|agosto|setembro|outubro|novembro|dezembro)\b)");
  return r;
}
// Two to five "X." initials not glued to a preceding letter, then at most five other words before
// a one- to three-digit number and an age unit, as in "J.S., 45 anos".
const Regex& initialsWithAge() {
  static const Regex r = Regex::fixed(
      R"((?:^|[^\p{L}])((?:[A-Z]\.\s?){2,5})[,;\s-]*(?:\S+\s+){0,5}?\d{1,3}\s?(?:anos?|a\b|meses|m\b|dias|d\b|semanas|sem\b))");
  return r;
}
const Regex& bedPattern() {
  static const Regex r =
      Regex::fixed(R"((?i)\b(?:leito|box|quarto|apto|apartamento|enfermaria|cama)\s*(?:n[ºo°.]?\s*)?\d{1,4}[a-z]?\b)");
  return r;
}
const Regex& hospitalWord() {
  static const Regex r = Regex::fixed(
      R"((?i)\b(?:hospital|hosp\.|santa\s+casa|maternidade|pronto[- ]socorro|policl[ií]nica|cl[ií]nica|enfermaria|unidade)\b)");
  return r;
}
const Regex& hospitalAcronym() {
  static const Regex r = Regex::fixed(R"(\b(?:HC|HGG|HUGO|UPA|UTI|UTIN|UTIP|UCI|CTI|PS|HU)\b)");
  return r;
}

// Words of a valid UTF-8 text, split at white space and line breaks.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t wordStart = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    // The step is clamped to the bytes left, so a truncated last sequence never reads past the
    // end.
    const std::size_t length = std::min(sequenceLength(lead), text.size() - offset);
    const bool separator = lead < 0x80 ? isAsciiSeparator(text[offset])
                                       : text::isWhitespaceOrNewline(text::firstCodePoint(text.substr(offset, length)));
    if (separator) {
      if (offset > wordStart) result.push_back(text.substr(wordStart, offset - wordStart));
      // Skips the separator's whole sequence, so a multi-byte space does not start the next word.
      wordStart = offset + length;
    }
    offset += length;
  }
  // The last word has no separator after it.
  if (text.size() > wordStart) result.push_back(text.substr(wordStart));
  return result;
}

// The folded bare form of each word without its final period, computed once per word.
class Keys {
 public:
  // words_ is held by reference, so a Keys must not outlive the vector of words it was built from.
  explicit Keys(const std::vector<std::string_view>& words) : words_(words), keys_(words.size()) {}

  const std::string& operator[](std::size_t i) const {
    // Filled lazily through the mutable cache, so a word that no title or name check reaches is
    // never folded.
    if (!keys_[i]) keys_[i] = std::string(withoutFinalPeriod(NameLexicon::folded(bare(words_[i]))));
    return *keys_[i];
  }

 private:
  const std::vector<std::string_view>& words_;
  mutable std::vector<std::optional<std::string>> keys_;
};

// A title written as the last word before a name must not close a clause or a sentence.
bool titleCanIntroduceName(std::string_view titleWord, const std::string& titleKey) {
  std::size_t length = 0;
  std::string_view trimmed = titleWord;
  while (startsWithAny(trimmed, {"\"", "'", ")", "]"}, length)) trimmed.remove_prefix(length);
  while (endsWithAny(trimmed, {"\"", "'", ")", "]"}, length)) trimmed.remove_suffix(length);
  // A word made only of quotes or brackets has no final punctuation to close a clause.
  if (trimmed.empty()) return true;
  const char last = trimmed.back();
  if (last == '!' || last == '?' || last == ';' || last == ',') return false;
  // "Dr." can still introduce a name when its key is an abbreviation, while a title word ending a
  // sentence with a period cannot.
  if (last == '.' && !isAbbreviation(titleKey)) return false;
  return true;
}

bool endsName(std::string_view word) {
  if (word.empty()) return false;
  const char last = word.back();
  return last == ',' || last == ';' || last == ':' || last == '!' || last == '?' || last == ')' || last == '.';
}

// The initials pattern needs a capital A-Z followed by a period: a plain scan
// rules most texts out before the regular expression runs.
bool hasInitial(std::string_view text) {
  // The search starts at 1, so at - 1 is always a valid index.
  for (std::size_t at = text.find('.', 1); at != std::string_view::npos; at = text.find('.', at + 1)) {
    if (text[at - 1] >= 'A' && text[at - 1] <= 'Z') return true;
  }
  return false;
}

}  // namespace

std::vector<std::vector<std::string>> titledNames(std::string_view text) {
  constexpr std::size_t maximumNameWords = 5;
  // An invalid byte reads as U+FFFD, so that words can be cut on code points.
  std::string repaired;
  // The views in `all` point into `repaired` when it is used, so it must stay alive for the rest
  // of the function.
  if (!text::isValidUtf8(text)) {
    repaired = text::toUtf8(text::codePoints(text));
    text = repaired;
  }
  const auto all = words(text);
  const Keys keys(all);
  std::vector<std::vector<std::string>> groups;
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::size_t start = 0;
    // The pair is tried first, so a two-word title wins over its first word read alone.
    if (i + 1 < all.size() && isTwoWordTitle(keys[i], keys[i + 1])) {
      start = i + 2;
    } else if (isTitle(keys[i])) {
      start = i + 1;
    } else {
      continue;
    }
    // The check runs on the title's last word, the one right before the name.
    if (!titleCanIntroduceName(all[start - 1], keys[start - 1])) continue;

    std::vector<std::string> names;
    for (std::size_t j = start; j < all.size() && names.size() < maximumNameWords; ++j) {
      const std::string_view candidate = withoutFinalPeriod(bare(all[j]));
      // A connector is passed over only between names and is not stored. A leading lower-case
      // connector fails the shape check and ends the group.
      if (!names.empty() && isConnector(candidate)) continue;
      if (!nameShape().matchesWhole(candidate)) break;
      if (isNonName(keys[j])) break;
      names.emplace_back(candidate);
      // The word with the trailing punctuation is kept, then ends the group: "Silva, 40 anos"
      // stops after "Silva".
      if (endsName(all[j])) break;
    }
    if (!names.empty()) groups.push_back(std::move(names));
  }
  return groups;
}

Assessment assess(std::string_view text) {
  Assessment assessment;
  const auto groups = titledNames(text);
  // Groups are judged one by one: two one-word groups give only the soft finding.
  if (std::any_of(groups.begin(), groups.end(), [](const auto& group) { return group.size() >= 2; })) {
    assessment.hard.emplace_back("PATIENT_FULL_NAME");
  } else if (!groups.empty()) {
    assessment.soft.emplace_back("PATIENT_NAME");
  }

  // The byte scan rules out most texts before the regex runs.
  const bool initials = hasInitial(text) && initialsWithAge().search(text);
  const bool bed = bedPattern().search(text);
  // A date only matters next to initials or a bed.
  const bool hasDate = (initials || bed) && datePattern().search(text);
  if (initials) {
    (hasDate ? assessment.hard : assessment.soft).emplace_back(hasDate ? "INITIALS_AGE_DATE" : "INITIALS_AGE");
  }
  if (bed) {
    // A bed is hard only together with a date and a hospital word or acronym; otherwise it is a
    // soft reference.
    if (hasDate && (hospitalWord().search(text) || hospitalAcronym().search(text))) {
      assessment.hard.emplace_back("HOSPITAL_BED_DATE");
    } else {
      assessment.soft.emplace_back("BED_REFERENCE");
    }
  }
  return assessment;
}

}  // namespace kv::PatientIdentityGuard
