/*
 * Checks the planner against concrete briefings: which modules are found, how negation and the
 * phrase rules apply, when prefixes count, how words split across scripts, and how kind,
 * confidence and objective follow from the result.
 */
#include "kv/devkit/dovu_planner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using Modules = std::vector<std::string>;

TEST(DovuPlanner, WorkedExample) {
  const std::string briefing = "Quero um app macOS de notas clínicas, sem rede de agentes.";
  const auto intent = DovuPlanner::intent(briefing);
  // The confidence is copied from the result so that the equality tests the other fields, and it
  // is checked exactly below. Negation looks only at the word just before a match, which is "de"
  // here, so "agentes" still counts. Three modules give 0.4 + 0.15 × 3 = 0.85.
  EXPECT_EQ(intent, (ProjectIntent{briefing, "macos", {"macos", "clinico", "agentes"}, true, {}, intent.confidence}));
  EXPECT_DOUBLE_EQ(intent.confidence, 0.85);
}

TEST(DovuPlanner, EmptyBriefing) {
  const auto intent = DovuPlanner::intent("");
  // With no module, the kind is indefinido and the confidence stays at the 0.2 floor.
  EXPECT_EQ(intent, (ProjectIntent{"", "indefinido", {}, true, {}, 0.2}));
}

TEST(DovuPlanner, ModulesPerBriefing) {
  struct Case {
    const char* briefing;
    Modules modules;
  };
  const Case cases[] = {
      // Negation looks at the one word before a match only.
      {"app sem macOS", {}},
      {"macOS", {"macos"}},
      {"nao macos, mas sim macos", {"macos"}},
      {"sem agentes; nunca cursor; não copilot", {}},
      {"sem rede de agentes", {"agentes"}},
      // Phrase rules on the whole folded text.
      {"app para Mac OS", {"macos"}},
      {"app sem Mac OS", {}},
      {"app não mac os", {}},
      {"app nunca mac os", {"macos"}},
      {"uma ferramenta de linha de comando", {"cli"}},
      {"sem linha de comando", {}},
      {"terminal", {"cli"}},
      {"nao terminal", {}},
      {"uma CLI", {"cli"}},
      // Prefixes count only for keywords of five characters or more.
      {"client", {}},
      {"clis", {}},
      {"notas", {}},
      {"nota", {"clinico"}},
      {"CLÍNICAS", {"clinico"}},
      {"prontuário", {"clinico"}},
      {"prontuários", {"clinico"}},
      {"agentes", {"agentes"}},
      {"CURSOR", {"agentes"}},
      {"Cursor", {"agentes"}},
      {"cursores", {"agentes"}},
      {"copilotos", {"agentes"}},
      // Letters and numbers of any script stay inside a word; anything else splits.
      {"notaβ", {}},
      {"nota١", {}},
      {"nota_terminal", {"cli", "clinico"}},
      {"sem\u00A0terminal", {}},
      {"sem-terminal", {}},
      // Catalogue order, whatever the order of the words.
      {"agentes, terminal, prontuário e macOS", {"macos", "cli", "clinico", "agentes"}},
      {"Nada a ver", {}},
  };
  // The briefing goes into the failure message so that a failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(DovuPlanner::intent(c.briefing).modules, c.modules) << c.briefing;
}

TEST(DovuPlanner, KindAndConfidenceFollowTheModules) {
  struct Case {
    const char* briefing;
    const char* kind;
    double confidence;
  };
  // Confidence is 0.4 + 0.15 per module: one module gives 0.55, two give 0.7, and four would give
  // 1.0, which std::min caps at 0.9. The kind is the first module in catalogue order, not in word
  // order.
  const Case cases[] = {
      {"nada", "indefinido", 0.2},
      {"prontuário", "clinico", 0.55},
      {"terminal para agentes", "cli", 0.7},
      {"macos terminal nota cursor", "macos", 0.9},
  };
  for (const auto& c : cases) {
    const auto intent = DovuPlanner::intent(c.briefing);
    EXPECT_EQ(intent.kind, c.kind) << c.briefing;
    EXPECT_DOUBLE_EQ(intent.confidence, c.confidence) << c.briefing;
    EXPECT_TRUE(intent.humanReviewRequired);
    EXPECT_TRUE(intent.unrequested.empty());
  }
}

TEST(DovuPlanner, ObjectiveKeepsTheFirst500CharactersAsTyped) {
  std::string briefing;
  // 499 precomposed characters plus one decomposed é make exactly 500 grapheme clusters, so the
  // cut must keep both code points of the last one.
  for (int i = 0; i < 499; ++i) briefing += "É";
  briefing += "e\u0301";  // one character of two code points
  const std::string tail = "  Ação 👩‍⚕️ que passa do limite";
  const auto intent = DovuPlanner::intent(briefing + tail);
  EXPECT_EQ(intent.objective, briefing);
  // Nothing is trimmed; the objective is a prefix of the raw briefing, not of the folded text.
  EXPECT_EQ(DovuPlanner::intent("  Sem Trim \n").objective, "  Sem Trim \n");
}

}  // namespace
}  // namespace kv
