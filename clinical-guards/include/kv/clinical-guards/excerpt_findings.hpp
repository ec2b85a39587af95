#pragma once
// What refused an excerpt, located in the text the physician typed, so that
// the editor can mark it and offer to replace it. Findings hold byte ranges
// and fixed labels, never any part of the text, and go only to the caller:
// nothing here is logged or audited.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kv/clinical-guards/guarded_excerpt.hpp"

namespace kv {

enum class FindingKind { nome, numero, data, endereco, contato, estrutura };

struct ExcerptFinding {
  std::string ruleId;  // stable id of the rule, e.g. "nome.parentesco"
  FindingKind kind = FindingKind::nome;
  std::size_t begin = 0, end = 0;  // byte range in the raw text the physician typed
  std::string label;               // one Portuguese line, e.g. "Nome após parentesco"
  std::string marker;  // "[NOME]", "[DATA]", "[CPF]", "[PRONTUARIO]", "[DOCUMENTO]", "[ENDERECO]", "[CONTATO]"
  bool operator==(const ExcerptFinding&) const = default;
};

struct ExplainedIssue {
  std::expected<GuardedExcerpt, ExcerptRefusal> result;
  std::vector<ExcerptFinding> findings;  // what refused it; empty when issued
};

namespace ExcerptIssuer {

// The verdict of issue() for the same arguments, with the findings behind a
// refusal for identity or identifier. Consent, egress and empty-text
// refusals carry no findings.
[[nodiscard]] ExplainedIssue issueExplained(std::string_view raw, const std::optional<AgentConsent>& consent,
                                            const EgressDestination& destination, bool operatorPresent);

}  // namespace ExcerptIssuer

struct MarkerRemedy {
  std::string text;
  std::size_t replaced = 0;  // spans replaced (overlapping findings count once)
};

// Replaces every finding's span with its marker; nothing else of the text
// changes. Spans that overlap are replaced once, by the first one's marker;
// a span outside the text or not on character boundaries is left alone.
[[nodiscard]] MarkerRemedy replaceFindingsWithMarkers(std::string_view raw,
                                                      const std::vector<ExcerptFinding>& findings);

// "nome", "número", "data", "endereço", "contato", "estrutura"
[[nodiscard]] std::string_view kindLabel(FindingKind kind);

}  // namespace kv
