// Pasted structured records, judged by field: HL7 v2 segments, JSON objects,
// CSV, TSV and Markdown tables, and "chave: valor" lines. A field whose key
// or column names a person or an identifier refuses when it holds a value
// (a marker of the first reading is no value).

#include <algorithm>

#include "kv/core/regex.hpp"
#include "strict_words.hpp"

namespace kv::strict {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '"')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '"' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// A value a field may hold without pointing at anyone.
bool isEmptyValue(std::string_view value) {
  value = trimmed(value);
  if (value.empty() || value == "-" || value == "null" || value == "[]" || value == "{}") return true;
  // Only markers and masks of the first reading.
  static const Regex onlyMarkers = Regex::fixed(R"(^(?:\[[A-Z]+\]|•••|[\s,;.\-])+$)");
  return onlyMarkers.matchesWhole(value);
}

// Whether a key ("nome_completo", "Nome da mãe", "patient.name", "CPF") names a person or an identifier.
bool isIdentifyingKey(std::string_view keyText) {
  std::string part;
  const auto flush = [&]() {
    const bool found = !part.empty() && (roles(key(part)) & (role::personKey | role::identifierKey));
    part.clear();
    return found;
  };
  for (const char c : keyText) {
    if (c == '_' || c == '.' || c == ' ' || c == '-' || c == '/' || c == '"' || c == '\t') {
      if (flush()) return true;
    } else {
      part += c;
    }
  }
  return flush();
}

std::vector<std::pair<std::size_t, std::size_t>> lines(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(start, end);
    start = end + 1;
  }
  return out;
}

// HL7 v2: "PID|1||9215373^^^HOSP^MR||FARIAS^BENICIO||20230925|M". Segments
// about a person, next of kin, guarantor, insured or visit carry identity in
// any filled field after the set id.
bool hl7Segments(std::string_view text, Reporter& out) {
  static const Regex segment = Regex::fixed(R"((?m)^(?:PID|NK1|GT1|IN1|IN2|PV1|PD1|MRG|MSH)\|.*$)");
  if (text.find('|') == std::string_view::npos) return false;
  for (const auto& match : segment.findAll(text)) {
    const auto line = text.substr(match.whole.begin, match.whole.end - match.whole.begin);
    std::size_t field = 0;
    for (std::size_t start = 0; start <= line.size();) {
      std::size_t end = line.find('|', start);
      if (end == std::string_view::npos) end = line.size();
      const auto value = line.substr(start, end - start);
      // Field 0 is the segment name, field 1 the set id; MSH fields 1 and 2 are delimiters.
      if (field >= 2 && !isEmptyValue(value) && value.find_first_not_of("^~\\&") != std::string_view::npos) {
        if (out.identifier("estrutura.hl7", match.whole.begin + start, match.whole.begin + end)) return true;
      }
      ++field;
      start = end + 1;
    }
  }
  return false;
}

// JSON members: "nome_completo": "Esther ...", "cpf": 32305790708.
bool jsonMembers(std::string_view text, Reporter& out) {
  if (text.find('"') == std::string_view::npos || text.find(':') == std::string_view::npos) return false;
  static const Regex member = Regex::fixed(R"#("([^"\n]{1,40})"\s*:\s*("(?:[^"\\\n]|\\.)*"|-?[0-9][0-9.\-]*))#");
  for (const auto& match : member.findAll(text)) {
    const auto keyText = text.substr(match.groups[0].begin, match.groups[0].end - match.groups[0].begin);
    const auto value = text.substr(match.groups[1].begin, match.groups[1].end - match.groups[1].begin);
    if (!isIdentifyingKey(keyText) || isEmptyValue(value)) continue;
    if (out.identifier("estrutura.json", match.groups[1].begin, match.groups[1].end)) return true;
  }
  return false;
}

std::vector<std::pair<std::size_t, std::size_t>> cells(std::string_view text, std::size_t from, std::size_t to,
                                                       char delimiter) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  auto line = text.substr(from, to - from);
  std::size_t offset = from;
  // Markdown rows open and close with the delimiter.
  if (delimiter == '|') {
    const auto first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '|') {
      offset += first + 1;
      line.remove_prefix(first + 1);
    }
    const auto last = line.find_last_not_of(" \t\r");
    if (last != std::string_view::npos && line[last] == '|') line = line.substr(0, last);
  }
  for (std::size_t start = 0; start <= line.size();) {
    std::size_t end = line.find(delimiter, start);
    if (end == std::string_view::npos) end = line.size();
    out.emplace_back(offset + start, offset + end);
    start = end + 1;
  }
  return out;
}

// CSV, TSV and Markdown tables: a header row, then rows with the same number of cells.
bool tables(std::string_view text, Reporter& out) {
  const auto all = lines(text);
  if (all.size() < 2) return false;
  for (const char delimiter : {'|', '\t', ';', ','}) {
    if (text.find(delimiter) == std::string_view::npos) continue;
    for (std::size_t h = 0; h + 1 < all.size(); ++h) {
      const auto header = cells(text, all[h].first, all[h].second, delimiter);
      if (header.size() < 2) continue;
      std::vector<bool> identifying;
      bool any = false;
      // A header is a row of short labels: no digits, a few words each.
      bool labels = true;
      for (const auto& [b, e] : header) {
        const auto label = trimmed(text.substr(b, e - b));
        labels = labels && label.size() <= 30 && label.find_first_of("0123456789") == std::string_view::npos &&
                 std::count(label.begin(), label.end(), ' ') <= 2;
        if (!labels) break;
      }
      if (!labels) continue;
      for (const auto& [b, e] : header) {
        identifying.push_back(isIdentifyingKey(trimmed(text.substr(b, e - b))));
        any = any || identifying.back();
      }
      if (!any) continue;
      for (std::size_t r = h + 1; r < all.size(); ++r) {
        const auto row = cells(text, all[r].first, all[r].second, delimiter);
        if (row.size() != header.size()) break;
        const auto firstCell = trimmed(text.substr(row[0].first, row[0].second - row[0].first));
        if (!firstCell.empty() && firstCell.find_first_not_of("-: ") == std::string_view::npos) continue;  // |---|
        for (std::size_t c = 0; c < row.size(); ++c) {
          if (!identifying[c] || isEmptyValue(text.substr(row[c].first, row[c].second - row[c].first))) continue;
          if (out.identifier("estrutura.tabela", row[c].first, row[c].second)) return true;
        }
      }
    }
  }
  return false;
}

// "CPF: 323...", "Nome da mãe: Rosângela", "Endereço: SQN 208": a key of a
// few words naming an identifier holds a value with a digit, an at sign or a
// capitalised word; one naming a person holds a name the name rules judge.
bool keyValueLines(std::string_view text, const std::vector<Word>& all, Reporter& out) {
  // Only a line whose key holds an identifier word can count: start from those words.
  std::size_t lastLine = std::string_view::npos;
  for (const auto& word : all) {
    if (!(word.roles & role::identifierKey) && word.text.find(':') == std::string_view::npos) continue;
    const std::size_t lineStart =
        text.rfind('\n', word.offset) == std::string_view::npos ? 0 : text.rfind('\n', word.offset) + 1;
    if (lineStart == lastLine) continue;
    std::size_t lineEnd = text.find('\n', word.offset);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const auto line = text.substr(lineStart, lineEnd - lineStart);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon > 40) continue;
    lastLine = lineStart;
    const auto keyText = line.substr(0, colon);
    if (keyText.find_first_of("0123456789[") != std::string_view::npos) continue;
    bool identifierKey = false;
    bool placeKey = false;
    std::string part;
    const auto judge = [&]() {
      const word_table::Roles held = part.empty() ? 0 : roles(key(part));
      identifierKey = identifierKey || (held & role::identifierKey);
      placeKey = placeKey || (held & role::placeKey);
      part.clear();
    };
    for (const char c : keyText) {
      if (c == ' ' || c == '\t' || c == '_' || c == '/' || c == '.' || c == '-') {
        judge();
      } else {
        part += c;
      }
    }
    judge();
    const auto value = line.substr(colon + 1);
    if (!identifierKey || isEmptyValue(value)) continue;
    const bool digit = value.find_first_of("0123456789") != std::string_view::npos;
    const bool at = value.find('@') != std::string_view::npos;
    const auto words = strict::words(value);
    // A place is named, not numbered: "Bairro: Santa Mônica", "Cidade: Uberlândia".
    const auto namesPlace = [&]() {
      return std::any_of(words.begin(), words.end(), [](const Word& w) {
        const auto plain = withoutFinalPeriod(bare(w.text));
        return (isTitleCase(plain) || isCapitals(plain)) && !(w.roles & role::notAName);
      });
    };
    if (!digit && !at && !(placeKey && namesPlace())) continue;
    // "Data: 3 dias de febre" is a duration, not a date of anyone's life.
    if (words.size() > 1 && (words[1].roles & role::unit)) continue;
    const std::size_t valueBegin =
        lineStart + colon + 1 + (value.size() - trimmed(value).size() > 0 ? value.find_first_not_of(" \t") : 0);
    if (out.identifier("estrutura.chave_valor", valueBegin, lineEnd)) return true;
  }
  return false;
}

}  // namespace

void findStructures(std::string_view reading, const std::vector<Word>& all, Reporter& out) {
  if (hl7Segments(reading, out)) return;
  if (jsonMembers(reading, out)) return;
  if (tables(reading, out)) return;
  keyValueLines(reading, all, out);
}

}  // namespace kv::strict
