// Dates as a reader reads them, beyond the numeric shapes: compact
// ("15MAI2020"), with the month in Roman numerals ("3-V-2020"), told in words
// ("dia 3 do 5"), and a day and month without a year after a word of birth,
// care or an event ("DN 03/05", "consulta em 12/03", "internada em 3 de maio")
// or opening a line as a heading ("12/03: febre"). Dose and schedule
// fractions ("8/8h", "1/2 comprimido") and scores ("Apgar 8/9") are not dates.

#include "kv/core/regex.hpp"
#include "strict_words.hpp"

namespace kv::strict {

namespace {

constexpr std::string_view monthNames =
    "janeiro|fevereiro|mar[cç]o|abril|maio|junho|julho|agosto|setembro|outubro|novembro|dezembro|jan|fev|mar|abr|"
    "mai|jun|jul|ago|set|out|nov|dez";

// What follows a fraction that makes it a dose, a schedule or a count.
constexpr std::string_view notADate =
    R"((?!\h*(?:h\b|hs\b|horas?\b|/|dias?\b|mg|ml|mcg|g\b|kg|comp|cp|gotas|gts|x\b|vezes|%|anos?\b|meses|semanas?\b)))";

struct DateRule {
  std::string_view id;
  Regex pattern;
  bool checkDayMonth;  // groups 1 and 2 hold a day and a month to check
};

const std::vector<DateRule>& rules() {
  static const std::vector<DateRule> table = [] {
    const std::string events = word_table::alternation(role::careEvent);
    std::vector<DateRule> t;
    t.push_back(
        {"data.compacta", Regex::fixed("(?i)\\b\\d{1,2}(?:" + std::string(monthNames) + ")\\.?\\d{2,4}\\b"), false});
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
                              std::string(notADate)),
                 true});
    t.push_back(
        {"data.dia_mes",
         Regex::fixed("(?i)\\b(?:" + events +
                      ")\\b\\.?[\\h:\\-]*(?:(?:em|no|na|dia|de|do)\\h+){0,2}\\d{1,2}(?:º|o)?\\h*(?:de\\h+|/\\h*)?(?:" +
                      std::string(monthNames) + ")\\b"),
         false});
    // A day and month opening a line as its heading: "12/03: febre", "03/05 - alta".
    t.push_back({"data.titulo", Regex::fixed(R"((?m)^\h*(\d{1,2})/(\d{1,2})\h*(?::|\-\h|–))"), true});
    return t;
  }();
  return table;
}

long numberAt(std::string_view text, const TextRange& range) {
  long value = 0;
  for (std::size_t at = range.begin; at < range.end; ++at) value = value * 10 + (text[at] - '0');
  return value;
}

}  // namespace

bool findDates(std::string_view reading, Reporter& out) {
  // Every rule needs a digit.
  if (reading.find_first_of("0123456789") == std::string_view::npos) return false;
  for (const auto& rule : rules()) {
    for (const auto& match : rule.pattern.findAll(reading)) {
      if (rule.checkDayMonth) {
        if (match.groups.size() < 2 || match.groups[0].begin == std::string_view::npos) continue;
        const long day = numberAt(reading, match.groups[0]);
        const long month = numberAt(reading, match.groups[1]);
        if (day < 1 || day > 31 || month < 1 || month > 12) continue;
      }
      if (out.identifier(rule.id, match.whole.begin, match.whole.end)) return true;
    }
  }
  return false;
}

}  // namespace kv::strict
