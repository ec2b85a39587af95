// Dates as a reader reads them, beyond the numeric shapes: compact
// ("15MAI2020"), with the month in Roman numerals ("3-V-2020"), told in words
// ("dia 3 do 5"), and a day and month without a year after a word of birth,
// care or an event ("DN 03/05", "consulta em 12/03", "internada em 3 de maio")
// or opening a line as a heading ("12/03: febre"). Dose and schedule
// fractions ("8/8h", "1/2 comprimido") and scores ("Apgar 8/9") are not dates.

#include <algorithm>

#include "kv/core/regex.hpp"
#include "strict_words.hpp"

namespace kv::strict {

namespace {

// What follows a fraction that makes it a dose, a schedule or a count.
std::string notADate() {
  return R"((?!\h*(?:/|(?:)" + word_table::alternation(role::scheduleUnit) + R"()(?![\p{L}\p{N}]))))";
}

struct DateRule {
  std::string_view id;
  Regex pattern;
  bool checkDayMonth;  // groups 1 and 2 hold a day and a month to check
};

const std::vector<DateRule>& rules() {
  static const std::vector<DateRule> table = [] {
    const std::string events = word_table::alternation(role::careEvent);
    std::vector<DateRule> t;
    t.push_back({"data.compacta",
                 Regex::fixed("(?i)\\b\\d{1,2}(?:" + word_table::alternation(role::month) + ")\\.?\\d{2,4}\\b"),
                 false});
    t.push_back(
        {"data.romana",
         Regex::fixed(
             R"(\b\d{1,2}([\-/.])(?:XII|XI|X|IX|VIII|VII|VI|V|IV|III|II|I|xii|xi|x|ix|viii|vii|vi|v|iv|iii|ii|i)\1\d{2,4}\b)"),
         false});
    t.push_back(
        {"data.por_extenso", Regex::fixed(R"((?i)\bdia\h+(\d{1,2})\h+d[oe]\h+(?:m[eê]s\h+)?(\d{1,2})\b)"), true});
    t.push_back({"data.dia_mes",
                 Regex::fixed("(?i)\\b(?:" + events +
                              ")\\b\\.?[\\h:\\-]*(?:(?:em|no|na|dia|de|do)\\h+){0,2}(\\d{1,2})(?:º|o)?\\h*[/"
                              ".\\-]\\h*(\\d{1,2})\\b(?![/.\\-]?\\d)" +
                              notADate()),
                 true});
    t.push_back(
        {"data.dia_mes",
         Regex::fixed("(?i)\\b(?:" + events +
                      ")\\b\\.?[\\h:\\-]*(?:(?:em|no|na|dia|de|do)\\h+){0,2}\\d{1,2}(?:º|o)?\\h*(?:de\\h+|/\\h*)?(?:" +
                      word_table::alternation(role::month) + ")\\b"),
         false});
    // A day and month opening a line as its heading: "12/03: febre", "03/05 - alta".
    t.push_back({"data.titulo", Regex::fixed(R"((?m)^\h*(\d{1,2})/(\d{1,2})\h*(?::|\-\h|–))"), true});
    return t;
  }();
  return table;
}

// "15MAI2020", "3-V-2020": a digit, then a letter of a month or a Roman numeral.
bool mayBeCompactDate(std::string_view word) {
  for (std::size_t at = 0; at + 1 < word.size(); ++at) {
    if (word[at] < '0' || word[at] > '9') continue;
    const char next = static_cast<char>(word[at + 1] | 0x20);
    const char after = at + 2 < word.size() ? static_cast<char>(word[at + 2] | 0x20) : 0;
    if (std::string_view("jfmasond").find(next) != std::string_view::npos) return true;
    if ((word[at + 1] == '-' || word[at + 1] == '/' || word[at + 1] == '.') &&
        std::string_view("ivx").find(after) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

long numberAt(std::string_view text, const TextRange& range) {
  long value = 0;
  for (std::size_t at = range.begin; at < range.end; ++at) value = value * 10 + (text[at] - '0');
  return value;
}

}  // namespace

bool findDates(std::string_view reading, const std::vector<Word>& all, Reporter& out) {
  // Every rule needs a digit.
  if (reading.find_first_of("0123456789") == std::string_view::npos) return false;
  const auto& table = rules();
  const auto apply = [&](const DateRule& rule, std::size_t from, std::size_t length) {
    const auto window = reading.substr(from, std::min(length, reading.size() - from));
    for (const auto& match : rule.pattern.findAll(window)) {
      if (rule.checkDayMonth) {
        if (match.groups.size() < 2 || match.groups[0].begin == std::string_view::npos) continue;
        const long day = numberAt(window, match.groups[0]);
        const long month = numberAt(window, match.groups[1]);
        if (day < 1 || day > 31 || month < 1 || month > 12) continue;
      }
      if (out.identifier(rule.id, from + match.whole.begin, from + match.whole.end)) return true;
    }
    return false;
  };
  // Each rule runs only where its shape can start: on a word holding digits and
  // letters, after "dia" or a care word, or at the start of a line.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& word = all[i];
    const auto text = word.text;
    const bool digit = std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool letter =
        std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    if (digit && letter && mayBeCompactDate(text)) {
      for (std::size_t r = 0; r < 2; ++r) {
        if (apply(table[r], word.offset, text.size())) return true;
      }
    }
    // The word first: a digit soon after matters only after "dia" or a care word.
    if (!(word.roles & role::careEvent) && word.key != "dia") continue;
    const auto soon = reading.substr(word.offset, 28);
    const auto firstDigit = soon.find_first_of("0123456789");
    if (firstDigit == std::string_view::npos) continue;
    // What follows the day: a separator and a digit, or a word (a month, or "do 5").
    std::size_t after = firstDigit;
    while (after < soon.size() && after - firstDigit < 3 && soon[after] >= '0' && soon[after] <= '9') ++after;
    const auto rest = reading.substr(word.offset + after, 24);
    const bool separated = !rest.empty() && (rest[0] == '/' || rest[0] == '.' || rest[0] == '-' ||
                                             rest.starts_with("\u00BA") || rest.starts_with("o/"));
    // A month next ("3 de maio", "3 mai") or "do 5" ("dia 3 do 5").
    bool worded = false;
    if (rest.size() > 2 && rest[0] == ' ') {
      std::size_t from = 1;
      // The text may end right after "de"/"do": nothing is left to read.
      for (int step = 0; step < 2 && !worded && from < rest.size(); ++step) {
        std::size_t to = from;
        while (to < rest.size() && rest[to] != ' ') ++to;
        const auto next = key(rest.substr(from, to - from));
        worded = (roles(next) & role::month) || ((next == "do" || next == "de") && step == 0 && to + 1 < rest.size() &&
                                                 rest[to + 1] >= '0' && rest[to + 1] <= '9');
        if (next != "de" && next != "do") break;
        from = to + 1;
      }
    }
    if (!separated && !worded) continue;
    if (word.key == "dia" && worded && apply(table[2], word.offset, 40)) return true;
    if (word.roles & role::careEvent) {
      if (separated && apply(table[3], word.offset, 56)) return true;
      if (worded && apply(table[4], word.offset, 56)) return true;
    }
  }
  // A day and month opening a line as its heading.
  for (std::size_t start = 0; start < reading.size();) {
    std::size_t end = reading.find('\n', start);
    if (end == std::string_view::npos) end = reading.size();
    std::size_t at = start;
    while (at < end && (reading[at] == ' ' || reading[at] == '\t')) ++at;
    if (at + 3 < end && reading[at] >= '0' && reading[at] <= '9' &&
        reading.substr(at, 3).find('/') != std::string_view::npos && apply(table[5], at, 16)) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace kv::strict
