// Numbers that still point at someone once the first reading is done: digit
// groups of a CPF, phone or CNS spread out by blanks, slashes or commas;
// dates in shapes the de-identifier does not read; record numbers after other
// labels or continued after the "[PRONTUARIO]" token. Lists of measurements
// ("0/0/2/65/25/8", "36,5 37,2 38,1") are told apart by their shape.

#include <algorithm>
#include <optional>

#include "kv/core/regex.hpp"
#include "strict_words.hpp"

namespace kv::strict {

namespace {

constexpr std::string_view maskText = "\u2022\u2022\u2022";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isJoinCharacter(char c) {
  return isBlank(c) || c == '/' || c == ',' || c == '.' || c == '-' || c == '_' || c == '(' || c == ')';
}

// One number of a chain, or a mask ("•••" stands for six digits or more).
struct Element {
  std::size_t begin = 0;
  std::size_t end = 0;
  int digits = 0;    // before a decimal comma
  int fraction = 0;  // after it: "36,5" has 2 and 1
  bool mask = false;
  long value = 0;  // of the digits before the comma, when there are at most nine
};

// Numbers joined by short runs of blanks, slashes, commas, dots, dashes or
// parentheses: "(11) 9 8765 4321", "123/456/789-09", "12.500 (0/0/2/65)".
struct Chain {
  std::vector<Element> elements;
  std::vector<std::string_view> joins;  // joins[k] lies between elements k and k + 1
};

std::optional<Element> elementAt(std::string_view text, std::size_t at) {
  if (!isDigit(text[at]) && text[at] != maskText[0]) return std::nullopt;
  if (text.substr(at).starts_with(maskText)) return Element{at, at + maskText.size(), 0, 0, true, 0};
  if (!isDigit(text[at])) return std::nullopt;
  Element element{at, at, 0, 0, false, 0};
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) {
    if (++element.digits <= 9) element.value = element.value * 10 + (text[end] - '0');
    ++end;
  }
  // A decimal comma closes the number with one or two digits: "36,5", "10,25".
  if (end + 1 < text.size() && text[end] == ',' && isDigit(text[end + 1])) {
    std::size_t after = end + 1;
    while (after < text.size() && isDigit(text[after])) ++after;
    if (after - end - 1 <= 2) {
      element.fraction = static_cast<int>(after - end - 1);
      end = after;
    }
  }
  // An ordinal mark on a day that goes on into a date: "1º/2/2020", "1o/2/2020".
  if (element.fraction == 0) {
    const auto rest = text.substr(end);
    const std::size_t mark = rest.starts_with("\u00BA") || rest.starts_with("\u00AA") ? 2
                             : rest.starts_with('o') || rest.starts_with('a')         ? 1
                                                                                      : 0;
    if (mark > 0 && rest.size() > mark + 1 && isJoinCharacter(rest[mark]) && isDigit(rest[mark + 1])) end += mark;
  }
  element.end = end;
  return element;
}

std::vector<Chain> chains(std::string_view text) {
  std::vector<Chain> result;
  for (std::size_t at = 0; at < text.size();) {
    auto first = elementAt(text, at);
    if (!first) {
      ++at;
      continue;
    }
    Chain chain;
    chain.elements.push_back(*first);
    std::size_t end = first->end;
    for (;;) {
      std::size_t runEnd = end;
      while (runEnd < text.size() && runEnd - end < 4 && isJoinCharacter(text[runEnd])) ++runEnd;
      const auto run = text.substr(end, runEnd - end);
      if (run.empty() || run.size() > 3 || runEnd >= text.size()) break;
      // "110, 125" and "12. 345" are list and sentence punctuation, not a separator.
      if ((run[0] == ',' || run[0] == '.') && run.size() > 1 && isBlank(run[1])) break;
      const auto next = elementAt(text, runEnd);
      if (!next) break;
      chain.joins.push_back(run);
      chain.elements.push_back(*next);
      end = next->end;
    }
    at = end;
    result.push_back(std::move(chain));
  }
  return result;
}

bool isSlashLike(std::string_view join) {
  const bool blank = join.find_first_of(" \t") != std::string_view::npos;
  return join.find('/') != std::string_view::npos || (blank && join.find('-') != std::string_view::npos);
}

bool isBlankOnly(std::string_view join) { return join.find_first_not_of(" \t") == std::string_view::npos; }

std::vector<int> layout(const Chain& chain) {
  std::vector<int> groups;
  for (const auto& element : chain.elements) {
    groups.push_back(element.mask ? 6 : element.digits);
    if (element.fraction > 0) groups.push_back(element.fraction);
  }
  return groups;
}

// CPF, CNS and phone numbers with their area code (and country code).
bool hasIdentifierLayout(const Chain& chain) {
  static const std::vector<std::vector<int>> layouts = {
      {3, 3, 3, 2}, {3, 4, 4, 4}, {2, 4, 4}, {2, 5, 4}, {2, 1, 4, 4}, {2, 2, 4, 4}, {2, 2, 5, 4}, {2, 2, 1, 4, 4},
  };
  const auto groups = layout(chain);
  for (const auto& known : layouts) {
    if (groups == known) return true;
  }
  return false;
}

int visibleDigits(const Chain& chain) {
  int count = 0;
  for (const auto& element : chain.elements) count += element.digits + element.fraction;
  return count;
}

// Up to `bytes` before `at`, starting on a character boundary.
std::string_view before(std::string_view text, std::size_t at, std::size_t bytes);

// A series of measurements: groups of at most three digits after a vital-sign
// or laboratory label in the same clause, or followed by a unit ("Glicemias
// capilares 192 105 96 181 mg/dL", "FC 170 141 163 bpm").
bool isMeasureSeries(std::string_view text, const Chain& chain) {
  for (const auto& element : chain.elements) {
    if (element.mask || element.digits > 3) return false;
  }
  std::size_t next = chain.elements.back().end;
  while (next < text.size() && isBlank(text[next])) ++next;
  std::size_t nextEnd = next;
  while (nextEnd < text.size() && !isBlank(text[nextEnd]) && text[nextEnd] != '\n') ++nextEnd;
  if (nextEnd > next && (rolesOf(text.substr(next, nextEnd - next)) & role::unit)) return true;
  auto clause = before(text, chain.elements.front().begin, 48);
  if (const auto stop = clause.find_last_of(".;\n"); stop != std::string_view::npos) clause.remove_prefix(stop + 1);
  for (std::size_t from = 0; from < clause.size();) {
    while (from < clause.size() && isBlank(clause[from])) ++from;
    std::size_t to = from;
    while (to < clause.size() && !isBlank(clause[to])) ++to;
    if (to > from) {
      const auto k = key(clause.substr(from, to - from));
      if (roles(k) & role::documentCue) return false;
      if (roles(k) & role::measureLabel) return true;
    }
    from = to;
  }
  return false;
}

bool isLandline(std::string_view text, const Chain& chain) {
  const char lead = text[chain.elements.front().begin];
  if (lead < '2' || lead > '5') return false;
  const auto isYearLike = [](const Element& e) { return e.value >= 1900 && e.value <= 2099; };
  if (isYearLike(chain.elements[0]) && isYearLike(chain.elements[1])) return false;
  // "3250 3400 g" are weights.
  std::size_t next = chain.elements.back().end;
  while (next < text.size() && isBlank(text[next])) ++next;
  std::size_t nextEnd = next;
  while (nextEnd < text.size() && !isBlank(text[nextEnd]) && text[nextEnd] != '\n') ++nextEnd;
  return !(nextEnd > next && (rolesOf(text.substr(next, nextEnd - next)) & role::unit));
}

bool spreadIdentifier(std::string_view text, const Chain& chain) {
  if (isMeasureSeries(text, chain)) return false;
  int masks = 0;
  int decimals = 0;
  int singles = 0;
  for (const auto& element : chain.elements) {
    masks += element.mask ? 1 : 0;
    decimals += element.fraction > 0 ? 1 : 0;
    singles += !element.mask && element.digits == 1 && element.fraction == 0 ? 1 : 0;
  }
  const int visible = visibleDigits(chain);
  const bool allSlashLike = std::all_of(chain.joins.begin(), chain.joins.end(), isSlashLike);

  // Beside a mask, only a part left visible that could still matter: "••• 0123 4567", not "+55 11 •••".
  if (visible + 6 * masks >= 10 && visible >= (masks > 0 ? 5 : 4)) {
    // "1 2 3 4 5 6 7 8 9 0 9" is a number read out; "0/0/2/65/25/8" is a count.
    const bool spacedDigits = singles == static_cast<int>(chain.elements.size()) &&
                              std::none_of(chain.joins.begin(), chain.joins.end(), isSlashLike);
    const bool listLike =
        decimals >= 2 || (singles >= 2 && !spacedDigits) || (allSlashLike && !hasIdentifierLayout(chain));
    if (!listLike) return true;
  }
  // A mobile number without its area code: "9 8765 4321", "98765 4321".
  const auto groups = layout(chain);
  const bool mobileLayout =
      groups == std::vector<int>{1, 4, 4} || groups == std::vector<int>{5, 4} || groups == std::vector<int>{1, 8};
  if (mobileLayout && masks == 0 && decimals == 0 && !allSlashLike && text[chain.elements.front().begin] == '9') {
    return true;
  }
  // A landline without its area code: "3234 5678", four and four digits from
  // a 2 to a 5, as fixed lines are numbered; two years ("2019 2020") are not one.
  const bool blanks = std::all_of(chain.joins.begin(), chain.joins.end(), isBlankOnly);
  if (groups == std::vector<int>{4, 4} && blanks && masks == 0 && decimals == 0 && isLandline(text, chain)) return true;
  // Nine digits from a 9 in blank-separated groups of any size: a mobile read out in pairs ("98 12 21 84 5").
  return blanks && masks == 0 && decimals == 0 && visible == 9 && chain.elements.size() <= 5 &&
         text[chain.elements.front().begin] == '9';
}

// Up to `bytes` before `at`, starting on a character boundary.
std::string_view before(std::string_view text, std::size_t at, std::size_t bytes) {
  std::size_t from = at > bytes ? at - bytes : 0;
  while (from < at && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return text.substr(from, at - from);
}

std::string_view after(std::string_view text, std::size_t at, std::size_t bytes) {
  std::size_t to = std::min(text.size(), at + bytes);
  while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
  return text.substr(at, to - at);
}

// "CPF 123 456", "tel: 3456 7890", "celular da mãe 98765 4321", "CEP 01310 100".
bool afterDocumentCue(std::string_view text, const Chain& chain) {
  static const Regex cue =
      Regex::fixed(R"((?i)\b(?:)" + word_table::alternation(role::documentLabel) +
                   R"()\b(?:\h+(?:d[oa]s?|de)\h+\p{L}+)?\.?[\h:#\-(]*(?:n[ºo°]?\.?\h*)?[\h:#\-(]*$)");
  return cue.search(before(text, chain.elements.front().begin, 48));
}

bool afterDateCue(std::string_view text, std::size_t at) {
  // Besides the table's words: any word opening "nasc" ("nasceu") and the dotted "D.N.".
  static const Regex cue =
      Regex::fixed(R"((?i)\b(?:)" + word_table::alternation(role::dateCue) + R"(|nasc\p{L}*|d\.n)\b[\h:.\-]*$)");
  return cue.search(before(text, at, 32));
}

bool isYear(const Element& element) { return element.digits == 4 && element.value >= 1900 && element.value <= 2099; }
bool isDayOrMonth(const Element& element) { return element.digits >= 1 && element.digits <= 2 && element.value >= 1; }
bool dayAndMonth(long a, long b) { return (a <= 31 && b <= 12) || (a <= 12 && b <= 31); }

bool isDateJoin(std::string_view join) {
  if (isBlankOnly(join)) return join.size() == 1;
  const auto first = join.find_first_not_of(" \t");
  const auto last = join.find_last_not_of(" \t");
  const auto mark = join.substr(first, last - first + 1);
  return mark == "/" || mark == "-" || mark == ".";
}

// "1/2/2020", "1º/2/2020", "2020/2/1", "1 2 2020": day, month and a four-digit year in any order.
bool hasFullNumericDate(const Chain& chain) {
  for (std::size_t k = 0; k + 2 < chain.elements.size(); ++k) {
    const auto& a = chain.elements[k];
    const auto& b = chain.elements[k + 1];
    const auto& c = chain.elements[k + 2];
    if (a.mask || b.mask || c.mask || a.fraction || b.fraction || c.fraction) continue;
    if (!isDateJoin(chain.joins[k]) || !isDateJoin(chain.joins[k + 1])) continue;
    if (isDayOrMonth(a) && isDayOrMonth(b) && isYear(c) && dayAndMonth(a.value, b.value)) return true;
    if (isYear(a) && isDayOrMonth(b) && isDayOrMonth(c) && dayAndMonth(b.value, c.value)) return true;
  }
  return false;
}

// "01/02/20"; with one-digit day or month only after a date word ("em 1/2/20"),
// since scores are written the same way ("Apgar 8/9/10").
bool hasShortYearDate(std::string_view text, const Chain& chain) {
  if (chain.elements.size() != 3 || chain.joins[0] != chain.joins[1]) return false;
  const auto join = chain.joins[0];
  if (join != "/" && join != "-" && join != ".") return false;
  const auto& day = chain.elements[0];
  const auto& month = chain.elements[1];
  const auto& year = chain.elements[2];
  for (const auto* element : {&day, &month, &year}) {
    if (element->mask || element->fraction || element->digits > 2) return false;
  }
  if (year.digits != 2 || day.value < 1 || day.value > 31 || month.value < 1 || month.value > 12) return false;
  // "06-12-18h" are hours.
  const auto rest = after(text, year.end, 3);
  if (!rest.empty() && (rest[0] == 'h' || rest[0] == 'H' ||
                        (isBlank(rest[0]) && rest.size() > 1 && (rest[1] == 'h' || rest[1] == 'H') &&
                         (rest.size() == 2 || !isAsciiLetter(rest[2]))))) {
    return false;
  }
  return (day.digits == 2 && month.digits == 2) || afterDateCue(text, day.begin);
}

// "3 de maio de 2020", "3 mai. 2020", "1º de janeiro de 2020", "3/mai/20".
bool hasWrittenDate(std::string_view text, const std::vector<Word>& all, Reporter& out) {
  static const Regex date =
      Regex::fixed(R"((?i)\b\d{1,2}(?:o|a|º|°)?\h*(?:de\h+|[/\-]\h*)?(?:)" + word_table::alternation(role::month) +
                   R"()\.?(?:\h*(?:de|,)\h*|\h+|\h*[/\-]\h*)(?:\d{4}\b|\d{2}\b(?!\h*(?:)" +
                   word_table::alternation(role::scheduleUnit) + R"()(?![\p{L}\p{N}]))))");
  // The month may stand inside a word: "3/mai/2020".
  const auto holdsMonth = [](const Word& word) {
    if (word.roles & role::month) return true;
    const std::string_view written = word.text;
    const bool split =
        std::any_of(written.begin(), written.end(), [](char c) { return c == '/' || c == '-' || c == '.'; });
    if (written.size() > 24 || !split) return false;
    for (std::size_t from = 0; from <= written.size();) {
      std::size_t to = written.find_first_of("/-.", from);
      if (to == std::string_view::npos) to = written.size();
      if (roles(key(written.substr(from, to - from))) & role::month) return true;
      from = to + 1;
    }
    return false;
  };
  // A month and a year without the day still date an event of someone's
  // life: "maio de 2020", "mai/2020", "MARÇO/2019"; "em maio" alone is prose.
  static const Regex monthYear =
      Regex::fixed(R"((?i)^(?:)" + word_table::alternation(role::month) +
                   R"()\.?(?:\h*(?:de|,)\h*|\h+|\h*[/\-]\h*)(?:19|20)\d{2}\b|^(?:)" +
                   word_table::alternation(role::month, 3) + R"()[/\-]\d{2}\b(?![/\-.,]?\d))");
  for (const auto& word : all) {
    if (!holdsMonth(word)) continue;
    const auto lead = before(text, word.offset, 16);
    const auto start = static_cast<std::size_t>(lead.data() - text.data());
    const auto window = after(text, start, lead.size() + word.text.size() + 24);
    const auto dates = date.findAll(window);
    if (!dates.empty()) {
      if (out.identifier("data.extenso", start + dates.front().whole.begin, start + dates.front().whole.end))
        return true;
      continue;
    }
    // The month may follow a separator inside the word ("05/mai/2020" is taken above).
    std::size_t monthAt = word.offset;
    while (monthAt < word.offset + word.text.size() && !isAsciiLetter(text[monthAt])) ++monthAt;
    const auto monthYears = monthYear.findAll(after(text, monthAt, word.text.size() + 16));
    if (!monthYears.empty() && out.identifier("data.mes_ano", monthAt + monthYears.front().whole.begin,
                                              monthAt + monthYears.front().whole.end)) {
      return true;
    }
  }
  return false;
}

// "05/2020", "12-2019"; a month without its leading zero only after a date
// word ("em 5/2020"), since dilutions are written the same way ("1/2000").
bool hasMonthAndYear(std::string_view text, const Chain& chain) {
  if (chain.elements.size() != 2) return false;
  const auto& month = chain.elements[0];
  const auto& year = chain.elements[1];
  const auto join = chain.joins[0];
  if (join != "/" && join != "-" && join != ".") return false;
  if (month.mask || month.fraction || year.mask || year.fraction || !isYear(year)) return false;
  if (month.digits > 2 || month.value < 1 || month.value > 12) return false;
  if (month.begin > 0 && (isDigit(text[month.begin - 1]) || text[month.begin - 1] == '/')) return false;
  if (year.end < text.size() && (isAsciiLetter(text[year.end]) || text[year.end] == '/')) return false;
  if (join == "." && text[month.begin] != '0') return false;
  // "10/2020 mg" is a measure.
  std::size_t next = year.end;
  while (next < text.size() && isBlank(text[next])) ++next;
  std::size_t nextEnd = next;
  while (nextEnd < text.size() && (isAsciiLetter(text[nextEnd]) || text[nextEnd] == '%')) ++nextEnd;
  if (nextEnd > next && (rolesOf(text.substr(next, nextEnd - next)) & role::unit)) return false;
  // The expiry of a medicine dates no one: "validade 12/2026", "lote 123 val. 05/2025".
  static const Regex expiry =
      Regex::fixed(R"((?i)\b(?:)" + word_table::alternation(role::expiryLabel) + R"()\b[\h:.\-]*$)");
  if (expiry.search(before(text, month.begin, 24))) return false;
  return month.digits == 2 || afterDateCue(text, month.begin);
}

// "pront. 12345", "matrícula: 4521", "registro hospitalar 45.321", "atendimento nº 8812".
bool hasLabelledRecord(std::string_view text, const std::vector<Word>& all, Reporter& out) {
  // The record labels but those numbered only with a mark ("atendimento nº 8812", "ficha #12").
  static const Regex labelled = Regex::fixed(
      R"((?i)^(?:)" + word_table::alternationWithout(role::recordLabel, role::identityDocument) +
      R"()\.?(?:\h+(?:hospitalar|geral|do\h+paciente|eletr[oô]nico|hc|m[eé]dico|cl[ií]nico|d[oa]\h+\p{L}{2,12}|\p{L}{3,12}(?=\h+n[ºo°]))){0,2}[\s:#.\-]*(?:n[ºo°]?\.?\h*|n[uú]mero\h*)?[\s:#.\-]*(?:[A-Za-z]{1,4}[\-.]?)?\d(?:[\d.\-/\h]*\d)?)");
  static const Regex numbered =
      Regex::fixed(R"((?i)^(?:)" + word_table::alternation(role::recordLabel | role::identityDocument) +
                   R"()\h*(?:n[ºo°]?\.?|n[uú]mero|#)\h*:?\h*\d{2,})");
  for (const auto& word : all) {
    if (word.text.starts_with('[') || word.text.size() > 16 || !(word.roles & role::recordLabel)) continue;
    const auto window = after(text, word.offset, 64);
    for (const auto& match : labelled.findAll(window)) {
      int digits = 0;
      for (std::size_t at = match.whole.begin; at < match.whole.end; ++at) digits += isDigit(window[at]) ? 1 : 0;
      if (digits >= 2 &&
          out.identifier("numero.prontuario", word.offset + match.whole.begin, word.offset + match.whole.end)) {
        return true;
      }
    }
    for (const auto& match : numbered.findAll(window)) {
      if (out.identifier("numero.prontuario", word.offset + match.whole.begin, word.offset + match.whole.end))
        return true;
    }
  }
  return false;
}

// Documents and record numbers the de-identifier does not know, with a number
// long enough to point at someone: "RG 12345", "ID: 4567", "cartão SUS 4567",
// "código do paciente 4567", "nº do atendimento 12345", "título de eleitor 4567".
bool hasLabelledDocument(std::string_view text, const std::vector<Word>& all, Reporter& out) {
  // A document word, or a phrase naming one: "cartão do SUS", "título de eleitor", "código do paciente", "nº do
  // atendimento".
  static const std::string numbered = word_table::alternation(role::numberedThing);
  static const Regex labelled = Regex::fixed(
      R"((?i)^(?:)" + word_table::alternation(role::identityDocument) +
      R"(|cart[aã]o(?:\h+(?:do\h+)?sus|\h+nacional\h+de\h+sa[uú]de)?|t[ií]tulo\h+(?:de\h+)?eleitor|c[oó]d(?:igo|\.)?\h+(?:(?:d[oa]\h+)?(?:)" +
      numbered + R"())|(?:n[ºo°]\.?|n[uú]mero)\h*(?:d[oa]\h+)?(?:)" + numbered +
      R"(|cart[aã]o|documento))\b[\h:#.\-]*(?:n[ºo°]\.?\h*)?[\h:#\-]*(?:[A-Za-z]{1,3}[\-.]?)?(\d(?:[\d.\-/]*\d)?)(?!\h*(?:)" +
      word_table::alternationOfAny(role::scheduleUnit | role::ageUnit) + R"()(?![\p{L}\p{N}])))");
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& word = all[i];
    if (word.text.starts_with('[') || word.text.size() > 24) continue;
    // "ID#4567", "RG:12345": the label glued to its number.
    std::size_t letters = 0;
    while (letters < word.text.size() && isAsciiLetter(word.text[letters])) ++letters;
    const bool glued = letters > 0 && letters < word.text.size() &&
                       std::string_view("#:-.").find(word.text[letters]) != std::string_view::npos &&
                       (roles(key(word.text.substr(0, letters))) & role::documentCue);
    if (!glued && !(word.roles & role::documentCue)) continue;
    // Words that open a label only with the next one: "nº do", "código do", "cartão SUS", "título de".
    if (!glued && (word.roles & role::labelOpener)) {
      if (i + 1 == all.size() || !(all[i + 1].roles & role::labelCompletion)) continue;
    }
    const auto window = after(text, word.offset, 80);
    const auto firstDigit = std::find_if(window.begin(), window.end(), isDigit) - window.begin();
    if (firstDigit >= static_cast<std::ptrdiff_t>(window.size()) || firstDigit > 48) continue;
    for (const auto& match : labelled.findAll(window)) {
      if (match.groups.empty() || match.groups[0].begin == std::string_view::npos) continue;
      const auto number = window.substr(match.groups[0].begin, match.groups[0].end - match.groups[0].begin);
      const auto digits = std::count_if(number.begin(), number.end(), isDigit);
      // A year alone ("atendimento 2023") dates, it does not number.
      const bool year = number.size() == 4 && (number.starts_with("19") || number.starts_with("20"));
      if (digits >= 4 && !year &&
          out.identifier("numero.documento", word.offset + match.whole.begin, word.offset + match.groups[0].end)) {
        return true;
      }
    }
  }
  return false;
}

// A vehicle plate, old or Mercosul: "ABC-1234", "ABC1D23".
bool hasPlate(std::string_view text, Reporter& out) {
  if (text.find_first_of("0123456789") == std::string_view::npos) return false;
  static const Regex plate = Regex::fixed(R"(\b[A-Z]{3}-?\d[A-Z0-9]\d{2}\b)");
  for (const auto& match : plate.findAll(text)) {
    if (out.identifier("numero.placa", match.whole.begin, match.whole.end)) return true;
  }
  return false;
}

// "prontuário 12 345" leaves "[PRONTUARIO] 345"; a number on the next line as well.
bool hasRecordContinued(std::string_view text, Reporter& out) {
  static constexpr std::string_view token = "[PRONTUARIO]";
  for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
    std::size_t next = at + token.size();
    std::size_t separators = 0;
    while (next < text.size() && separators < 3 &&
           (isBlank(text[next]) || text[next] == '\n' || text[next] == '\r' || text[next] == '.' || text[next] == '/' ||
            text[next] == '-' || text[next] == ':')) {
      ++next;
      ++separators;
    }
    if (separators == 0) continue;
    std::size_t digits = 0;
    while (next + digits < text.size() && isDigit(text[next + digits])) ++digits;
    const bool letterAfter = next + digits < text.size() && isAsciiLetter(text[next + digits]);
    if (digits >= 2 && !letterAfter && out.identifier("numero.prontuario_resto", at, next + digits)) return true;
  }
  return false;
}

// Which rule a chain of numbers breaks, empty when none.
std::string_view chainRule(std::string_view reading, const Chain& chain) {
  if (spreadIdentifier(reading, chain)) {
    const auto groups = layout(chain);
    if (groups == std::vector<int>{3, 3, 3, 2}) return "numero.cpf";
    if (reading[chain.elements.front().begin] == '9' && visibleDigits(chain) == 9) {
      return "contato.celular";
    }
    if (groups == std::vector<int>{4, 4}) return "contato.telefone_fixo";
    return "numero.espalhado";
  }
  if (hasFullNumericDate(chain)) return "data.numerica";
  if (hasShortYearDate(reading, chain)) return "data.ano_curto";
  if (hasMonthAndYear(reading, chain)) return "data.mes_ano";
  if (visibleDigits(chain) >= 7 && afterDocumentCue(reading, chain)) return "contato.telefone_rotulo";
  return {};
}

}  // namespace

void findNumbers(std::string_view reading, const std::vector<Word>& all, Reporter& out) {
  if (hasRecordContinued(reading, out) || hasLabelledRecord(reading, all, out) || hasWrittenDate(reading, all, out) ||
      hasLabelledDocument(reading, all, out) || findDates(reading, all, out) || hasPlate(reading, out)) {
    return;
  }
  for (const auto& chain : chains(reading)) {
    if (chain.elements.size() < 2) continue;
    const auto rule = chainRule(reading, chain);
    if (rule.empty()) continue;
    if (out.identifier(rule, chain.elements.front().begin, chain.elements.back().end)) return;
  }
}

}  // namespace kv::strict
