#include "kv/devkit/dovu_planner.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "kv/core/text.hpp"

namespace kv::DovuPlanner {

namespace {

constexpr std::array<std::string_view, 3> negationWords = {"nao", "sem", "nunca"};

// A character (grapheme cluster) belongs to a word when it is a letter or a
// number of any script; it is judged by its first code point, so combining
// marks stay with their base.
bool isWordCharacter(std::string_view grapheme) {
  const UChar32 c = static_cast<UChar32>(text::firstCodePoint(grapheme));
  if ((U_GET_GC_MASK(c) & U_GC_L_MASK) != 0) return true;
  return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::vector<std::string_view> words(std::string_view folded) {
  std::vector<std::string_view> result;
  const char* wordBegin = nullptr;
  const char* wordEnd = nullptr;
  for (const auto grapheme : text::graphemes(folded)) {
    if (isWordCharacter(grapheme)) {
      if (wordBegin == nullptr) wordBegin = grapheme.data();
      wordEnd = grapheme.data() + grapheme.size();
    } else if (wordBegin != nullptr) {
      result.emplace_back(wordBegin, static_cast<std::size_t>(wordEnd - wordBegin));
      wordBegin = nullptr;
    }
  }
  if (wordBegin != nullptr) result.emplace_back(wordBegin, static_cast<std::size_t>(wordEnd - wordBegin));
  return result;
}

// Equal, or — for keywords of five characters or more — a prefix that ends
// on a character boundary of the word ("clinicas" starts with "clinic").
bool matchesKeyword(std::string_view word, std::string_view keyword) {
  if (word == keyword) return true;
  const std::size_t keywordLength = text::graphemeCount(keyword);
  if (keywordLength < 5 || !word.starts_with(keyword)) return false;
  return text::graphemePrefix(word, keywordLength).size() == keyword.size();
}

bool isNegation(std::string_view word) {
  return std::find(negationWords.begin(), negationWords.end(), word) != negationWords.end();
}

// The first keyword match that is not directly preceded by a negation word
// marks the briefing; a negated match is skipped.
bool marks(const std::vector<std::string_view>& words, std::initializer_list<std::string_view> keywords) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool matches = std::any_of(keywords.begin(), keywords.end(),
                                     [&](std::string_view keyword) { return matchesKeyword(words[i], keyword); });
    if (!matches) continue;
    if (i > 0 && isNegation(words[i - 1])) continue;
    return true;
  }
  return false;
}

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

}  // namespace

ProjectIntent intent(std::string_view briefing) {
  const std::string folded = text::foldedPortuguese(briefing);
  const auto split = words(folded);

  std::vector<std::string> modules;
  if (marks(split, {"macos"}) ||
      (contains(folded, "mac os") && !contains(folded, "sem mac os") && !contains(folded, "nao mac os"))) {
    modules.emplace_back("macos");
  }
  if (marks(split, {"cli", "terminal"}) ||
      (contains(folded, "linha de comando") && !contains(folded, "sem linha de comando"))) {
    modules.emplace_back("cli");
  }
  if (marks(split, {"clinic", "prontuari", "nota"})) modules.emplace_back("clinico");
  if (marks(split, {"agente", "cursor", "copilot"})) modules.emplace_back("agentes");

  ProjectIntent result;
  result.objective = std::string(text::graphemePrefix(briefing, 500));
  result.kind = modules.empty() ? "indefinido" : modules.front();
  result.confidence = modules.empty() ? 0.2 : std::min(0.4 + 0.15 * static_cast<double>(modules.size()), 0.9);
  result.modules = std::move(modules);
  result.humanReviewRequired = true;
  result.unrequested = {};
  return result;
}

}  // namespace kv::DovuPlanner
