#pragma once
// Tells proper nouns from common words with Debian's Brazilian-Portuguese word
// list (package wbrazilian), which writes proper nouns capitalised ("Maria",
// "Souza") and common words in lower case ("corado", "hidratado"). A word in
// capitals carries no such hint of its own; the list gives it back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class NameLexicon {
 public:
  enum class Listing {
    properNoun,  // listed only capitalised: "Souza", "José"
    both,        // listed both ways: "Maria"/"maria", "Sem"/"sem" (a place name and a word)
    common,      // listed only in lower case: "corado", "febre"
    unlisted,    // not listed at all: rare given names, clinical terms, abbreviations
  };

  static constexpr std::string_view defaultPath = "/usr/share/dict/brazilian";

  // Reads a list, one word a line. A list that cannot be read gives an empty
  // lexicon: every word is then unlisted.
  static NameLexicon load(const std::string& path);
  // The installed list, read once, on first use, from any thread.
  static const NameLexicon& shared();

  // Compared without case or accents: "JOAO" finds "João".
  Listing listing(std::string_view word) const;
  // Whether a plural of the word is listed in lower case ("pardos", "rosas"):
  // adjectives and nouns have one, given names listed both ways (Maria, João,
  // Pedro) do not.
  bool listsPlural(std::string_view word) const;
  bool empty() const { return entries_.empty(); }

  // Lower case without Portuguese accents, cheap for Latin-1 text: the same
  // result as text::foldedPortuguese.
  static std::string folded(std::string_view word);

 private:
  struct Entry {
    std::uint32_t offset;  // of the folded word in arena_
    std::uint16_t length;
    std::uint8_t kinds;  // 1: listed capitalised, 2: listed in lower case
  };
  const Entry* find(std::string_view folded) const;

  std::string arena_;                 // every folded word, one after the other
  std::vector<Entry> entries_;        // one per folded word
  std::vector<std::uint32_t> slots_;  // open-addressing table of entry index + 1 (0: free)
};

}  // namespace kv
