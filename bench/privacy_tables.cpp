// Prints, per family of the privacy tables, how many disguised forms and
// plain twins the excerpt issuer refuses, and how many ordinary notes it
// refuses. A figure to compare between builds, never a test.

#include <cstdio>
#include <map>
#include <string>

#include "../clinical-guards/tests/principle_cases.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#ifdef KV_EXPLAIN
#include "kv/clinical-guards/excerpt_findings.hpp"
#endif

int main(int argc, char** argv) {
  using namespace kv;
  const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
  const AgentConsent consent{true, std::string(AgentConsent::requiredStatement)};
  const EgressDestination cursor = destination::LocalProvider{"cursor"};
#ifdef KV_EXPLAIN
  // "-e TEXT": the findings of one text, to see why it is refused.
  if (argc > 2 && std::string(argv[1]) == "-e") {
    const std::string_view text = argv[2];
    for (const auto& f : ExcerptIssuer::issueExplained(text, consent, cursor, true).findings) {
      std::printf("%s [%zu,%zu) %.*s\n", f.ruleId.c_str(), f.begin, f.end, static_cast<int>(f.end - f.begin),
                  text.data() + f.begin);
    }
    return 0;
  }
#endif
  const auto refused = [&](std::string_view text) { return !ExcerptIssuer::issue(text, consent, cursor, true); };
  std::map<std::string, std::pair<int, int>> forms;
  std::map<std::string, std::pair<int, int>> twins;
  for (const auto& c : principle_cases::disguised()) {
    auto& form = forms[std::string(c.family)];
    ++form.second;
    if (refused(c.text)) {
      ++form.first;
    } else if (verbose) {
      std::printf("crosses: %.*s\n", static_cast<int>(c.text.size()), c.text.data());
    }
    if (c.twin.empty()) continue;
    auto& twin = twins[std::string(c.family)];
    ++twin.second;
    // A plain twin is handled when refused or de-identified by the first reading.
    const auto issued = ExcerptIssuer::issue(c.twin, consent, cursor, true);
    twin.first += !issued || issued->text() != c.twin ? 1 : 0;
  }
  for (const auto& [family, counts] : forms) {
    std::printf("%-10s disguised refused %2d/%2d   twins handled %2d/%2d\n", family.c_str(), counts.first,
                counts.second, twins[family].first, twins[family].second);
  }
  int cleanRefused = 0;
  for (const auto text : principle_cases::clean()) {
    if (refused(text)) {
      ++cleanRefused;
      if (verbose) std::printf("refused clean: %.*s\n", static_cast<int>(text.size()), text.data());
    }
  }
  std::printf("clean      refused %d/%zu\n", cleanRefused, principle_cases::clean().size());
  return 0;
}
