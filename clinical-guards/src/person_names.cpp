/*
 * Builds the person-name lexicon from the compiled-in text, line by line. Each word gets the kind
 * bit of the section header above it, and shared() parses the text only once.
 */
#include "person_names.hpp"

namespace kv::person_names {

Lexicon::Lexicon() {
  words_.reserve(32768);
  // Zero until the first header, so lines before any header are ignored.
  unsigned section = 0;
  for (const auto piece : compiledText()) {
    for (std::size_t start = 0; start < piece.size();) {
      std::size_t end = piece.find('\n', start);
      if (end == std::string_view::npos) end = piece.size();
      const auto line = piece.substr(start, end - start);
      // Past the last line this goes beyond the piece's size and ends the loop.
      start = end + 1;
      if (line.empty()) continue;
      if (line == "[prenomes]") {
        section = kind::given;
      } else if (line == "[sobrenomes]") {
        section = kind::surname;
      } else if (line == "[comuns]") {
        section = kind::common;
      } else if (section != 0) {
        // The bits are or-ed, so a word listed in several sections keeps every kind. The key is a
        // view into the compiled text, not a copy.
        words_[line] |= static_cast<std::uint8_t>(section);
      }
    }
  }
}

const Lexicon& Lexicon::shared() {
  static const Lexicon lexicon;
  return lexicon;
}

std::size_t Lexicon::memoryBytes() const {
  // One node per word (key, value, next pointer and cached hash) and one bucket pointer each.
  constexpr std::size_t node = sizeof(void*) + sizeof(std::string_view) + sizeof(std::size_t) + sizeof(std::size_t);
  return words_.size() * node + words_.bucket_count() * sizeof(void*);
}

}  // namespace kv::person_names
