#include "kv/clinical-guards/deidentifier.hpp"

#include <expected>
#include <string>

#include "kv/core/regex.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

struct Rule {
  // Kept as compiled-or-error so that a rule that fails to compile is skipped rather than fatal.
  std::expected<Regex, std::string> pattern;
  std::string_view category;
  std::string_view token;
};

// In application order: a record label followed by a CPF-shaped number is taken
// by the record rule, and the name rule never sees a token.
// The separator run after a record label is matched possessively ("*+"): its
// characters that could also start the number are non-digits, so giving them
// back can never make a match appear or move, but without it a label followed
// by thousands of "-" or "." costs quadratic time (about a second at 16,000).
const std::array<Rule, 4>& rules() {
  static const std::array<Rule, 4> table{{
      {Regex::compile(R"((?i)\b(?:prontu[aá]rio|registro|mrn)\b[:\s#nº°.\-]*+[A-Za-z0-9./\-]*\d[A-Za-z0-9./\-]*)"),
       "prontuario", "[PRONTUARIO]"},
      {Regex::compile(R"(\b\d{3}\.?\d{3}\.?\d{3}-?\d{2}\b)"), "cpf", "[CPF]"},
      {Regex::compile(R"(\b(?:\d{2}/\d{2}/\d{4}|\d{4}-\d{2}-\d{2}|\d{2}-\d{2}-\d{4}|\d{2}\.\d{2}\.\d{4})\b)"), "data",
       "[DATA]"},
      {Regex::compile(
           R"((?i)\b(?:paciente|nome(?:\s+completo)?|respons[aá]vel|m[aã]e|pai)\s*:\s*\p{L}[\p{L}'\-]+(?:\s+\p{L}[\p{L}'\-]+){0,5})"),
       "nome", "[NOME]"},
  }};
  return table;
}

void rewrite(std::string& text, const Rule& rule, DeIdentificationMode mode, std::map<std::string, int>& counts) {
  if (!rule.pattern) return;
  const auto matches = rule.pattern->findAll(text);
  if (matches.empty()) return;
  const std::string_view replacement = mode == DeIdentificationMode::substitute ? rule.token : std::string_view{};
  // Last to first, so the byte ranges of earlier matches stay valid.
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    const auto range = match->whole;
    if (range.begin == std::string::npos || range.end == std::string::npos || range.end < range.begin ||
        range.end > text.size()) {
      continue;
    }
    ++counts[std::string(rule.category)];
    text.replace(range.begin, range.end - range.begin, replacement);
  }
}

constexpr std::array<std::string_view, 4> auditOrder = {"cpf", "nome", "data", "prontuario"};

}  // namespace

std::string DeIdentificationReport::auditNote() const {
  std::string note;
  for (const auto key : auditOrder) {
    if (!note.empty()) note += ' ';
    const auto found = counts.find(std::string(key));
    note += key;
    note += '=';
    note += std::to_string(found == counts.end() ? 0 : found->second);
  }
  return note;
}

DeIdentificationReport DeIdentifier::apply(std::string_view text, DeIdentificationMode mode) {
  DeIdentificationReport report;
  for (const auto key : auditOrder) report.counts[std::string(key)] = 0;
  report.text = std::string(text);
  for (const auto& rule : rules()) rewrite(report.text, rule, mode, report.counts);
  if (mode == DeIdentificationMode::remove) {
    static const Regex blankRun = Regex::fixed(R"([ \t]{2,})");
    report.text = std::string(text::trimWhitespaceAndNewlines(blankRun.replaceAll(report.text, " ")));
  }
  return report;
}

}  // namespace kv
