#pragma once
// Word-level helpers shared by the identity guard and the second reading:
// both split valid UTF-8 at white space and judge a word without the quotes,
// brackets and punctuation around it.

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace kv::word_edges {

inline bool isAsciiSeparator(char c) { return c == ' ' || c == '\t' || (c >= '\n' && c <= '\r'); }

inline bool startsWithAny(std::string_view word, std::initializer_list<std::string_view> prefixes,
                          std::size_t& length) {
  for (const auto prefix : prefixes) {
    if (word.starts_with(prefix)) {
      length = prefix.size();
      return true;
    }
  }
  return false;
}

inline bool endsWithAny(std::string_view word, std::initializer_list<std::string_view> suffixes, std::size_t& length) {
  for (const auto suffix : suffixes) {
    if (word.ends_with(suffix)) {
      length = suffix.size();
      return true;
    }
  }
  return false;
}

// The word without the opening quotes and brackets before it and the closing
// quotes, brackets and punctuation after it; a final period stays.
inline std::string_view bare(std::string_view word) {
  const auto plain = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  // Most words start and end with a plain letter or digit: nothing to strip.
  if (word.empty() || (plain(word.front()) && (plain(word.back()) || word.back() == '.'))) return word;
  std::size_t length = 0;
  while (startsWithAny(word, {"(", "\"", "'", "\u201C", "\u2018", "["}, length)) word.remove_prefix(length);
  while (endsWithAny(word, {")", "\"", "'", "\u201D", "\u2019", "]", ",", ";", ":", "!", "?"}, length)) {
    word.remove_suffix(length);
  }
  return word;
}

inline std::string_view withoutFinalPeriod(std::string_view word) {
  if (word.ends_with('.')) word.remove_suffix(1);
  return word;
}

}  // namespace kv::word_edges
