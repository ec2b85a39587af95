// Digits as a reader reads them: O or o among digits is a zero and l or I a
// one ("323.O57.9O7-O8"), a symbol or emoji between digit groups is no
// separator a reader stops at ("98😀12"), and eight or more digits told in
// words are a number ("nove oito sete ..."). The number rules then run on
// that reading; only what the reading changed is reported here.

#include <unicode/uchar.h>

#include <algorithm>

#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/core/text.hpp"
#include "offset_map.hpp"
#include "strict_words.hpp"

namespace kv::strict {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Replacement {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
};

char spelledDigit(std::string_view key) {
  const int digit = word_table::spelledDigit(key);
  return digit < 0 ? char{0} : static_cast<char>('0' + digit);
}

// "nove oito sete seis cinco quatro três dois um": eight or more in a row.
void spelledRuns(const std::vector<Word>& all, std::vector<Replacement>& out) {
  for (std::size_t i = 0; i < all.size();) {
    std::string digits;
    std::size_t j = i;
    while (j < all.size() && spelledDigit(all[j].key) != 0) {
      digits += spelledDigit(all[j].key);
      ++j;
    }
    if (digits.size() >= 8) {
      const auto& last = all[j - 1];
      const auto plain = bare(last.text);
      out.push_back({all[i].offset,
                     last.offset + static_cast<std::size_t>(plain.data() - last.text.data()) + plain.size(), digits});
    }
    i = std::max(j, i + 1);
  }
}

// Letters read as digits inside a word made of digits and separators.
void lettersAsDigits(const std::vector<Word>& all, std::vector<Replacement>& out) {
  for (const auto& word : all) {
    const auto text = word.text;
    std::size_t digits = 0;
    std::size_t letters = 0;
    bool other = false;
    for (const char c : text) {
      if (isDigit(c)) {
        ++digits;
      } else if (c == 'O' || c == 'o' || c == 'l' || c == 'I') {
        ++letters;
      } else if (c != '.' && c != '-' && c != '/' && c != ',' && c != ':') {
        other = true;
      }
    }
    if (other || letters == 0 || digits < 2 || letters >= digits) continue;
    for (std::size_t at = 0; at < text.size(); ++at) {
      const char c = text[at];
      if (c != 'O' && c != 'o' && c != 'l' && c != 'I') continue;
      out.push_back({word.offset + at, word.offset + at + 1, std::string(1, c == 'O' || c == 'o' ? '0' : '1')});
    }
  }
}

bool isSymbol(char32_t c) {
  if (c == U'\u00B0' || c == U'\u00BA' || c == U'\u00AA' || c == U'\u2022')
    return false;  // degrees, ordinals, the mask
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_OTHER_SYMBOL || type == U_MATH_SYMBOL || type == U_MODIFIER_SYMBOL || type == U_CURRENCY_SYMBOL;
}

// Symbols and emoji between two digits, blanks around them allowed.
void symbolsBetweenDigits(std::string_view reading, std::vector<Replacement>& out) {
  for (std::size_t at = 0; at < reading.size();) {
    const auto lead = static_cast<unsigned char>(reading[at]);
    const std::size_t length = lead < 0x80 ? 1 : text::codePointAt(reading, at).length;
    if (lead < 0x80 || !isSymbol(text::firstCodePoint(reading.substr(at, length)))) {
      at += length;
      continue;
    }
    std::size_t back = at;
    while (back > 0 && reading[back - 1] == ' ') --back;
    std::size_t ahead = at + length;
    while (ahead < reading.size() && reading[ahead] == ' ') ++ahead;
    if (back > 0 && isDigit(reading[back - 1]) && ahead < reading.size() && isDigit(reading[ahead])) {
      out.push_back({at, at + length, {}});
    }
    at += length;
  }
}

std::string rewritten(std::string_view reading, std::vector<Replacement>& replacements) {
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
  std::string out;
  std::size_t copied = 0;
  for (const auto& r : replacements) {
    if (r.begin < copied) continue;
    out.append(reading.substr(copied, r.begin - copied));
    out.append(r.text);
    copied = r.end;
  }
  out.append(reading.substr(copied));
  return out;
}

std::string_view ruleFor(std::string_view source) {
  for (std::size_t at = 0; at < source.size(); ++at) {
    const char c = source[at];
    if ((c >= 'a' && c <= 'z' && c != 'o' && c != 'l') || (c >= 'A' && c <= 'Z' && c != 'O' && c != 'I')) {
      return "numero.extenso";
    }
  }
  if (source.find_first_of("OolI") != std::string_view::npos) return "numero.letras";
  return "numero.simbolos";
}

}  // namespace

void findReadDigits(std::string_view reading, const std::vector<Word>& all, Reporter& out) {
  std::vector<Replacement> replacements;
  spelledRuns(all, replacements);
  lettersAsDigits(all, replacements);
  symbolsBetweenDigits(reading, replacements);
  if (replacements.empty()) return;
  const std::string digits = rewritten(reading, replacements);

  StrictReading::Findings found;
  std::vector<findings::Spot> spots;
  Reporter inner(found, &spots);
  findNumbers(digits, words(digits), inner);
  // A run of digits long enough for the first reading's mask.
  const std::string masked = PHIRedaction::scrub(digits);
  if (masked != digits) {
    const auto map = offsets::OffsetMap::between(digits, masked);
    for (const auto& segment : map.segments()) {
      if (!segment.same && segment.sourceEnd > segment.sourceBegin) {
        spots.push_back({"numero.sequencia", segment.sourceBegin, segment.sourceEnd});
      }
    }
  }
  // Only what the reader's digits changed: the rest the other rules judge.
  const auto map = offsets::OffsetMap::between(reading, digits);
  for (const auto& spot : spots) {
    const auto [begin, end] = map.toSource(spot.begin, spot.end);
    if (end <= begin) continue;
    const auto source = reading.substr(begin, end - begin);
    if (source == std::string_view(digits).substr(spot.begin, spot.end - spot.begin)) continue;
    if (out.identifier(ruleFor(source), begin, end)) return;
  }
}

}  // namespace kv::strict
