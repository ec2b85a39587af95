#pragma once
// Person names used in Brazil: given names from the 2010 census, the
// project's surnames, and the name words that are also ordinary words and so
// count as a name only with context (see data/person_names.txt). Compiled in,
// parsed once on first use.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv::person_names {

namespace kind {
inline constexpr unsigned given = 1u << 0;
inline constexpr unsigned surname = 1u << 1;
inline constexpr unsigned common = 1u << 2;  // also an ordinary word: "rosa", "luz", "campos"
}  // namespace kind

// The data file's text without its comments, in pieces.
const std::vector<std::string_view>& compiledText();

class Lexicon {
 public:
  static const Lexicon& shared();
  // A fresh parse of the compiled-in text (what shared() does once).
  static Lexicon parse() { return Lexicon(); }
  // Kinds of a folded word (lower case, no accents); 0 when it names no one.
  unsigned kinds(std::string_view folded) const {
    const auto found = words_.find(folded);
    return found == words_.end() ? 0u : found->second;
  }
  // A given name or surname that is not also an ordinary word.
  bool isNameWord(std::string_view folded) const {
    const unsigned k = kinds(folded);
    return (k & (kind::given | kind::surname)) && !(k & kind::common);
  }
  std::size_t size() const { return words_.size(); }
  // Heap bytes held, roughly (the words themselves stay in the program's data).
  std::size_t memoryBytes() const;

 private:
  Lexicon();
  std::unordered_map<std::string_view, std::uint8_t> words_;
};

}  // namespace kv::person_names
