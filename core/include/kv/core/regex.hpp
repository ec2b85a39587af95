#pragma once
// A small wrapper over icu::RegexPattern: ICU syntax and semantics, matched on
// UTF-16 like the patterns were written for, with every match range mapped
// back onto byte offsets of the caller's UTF-8 text. Compile once (a
// function-local static const), match per call; a compiled Regex is immutable
// and safe to share between threads.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TextRange {
  std::size_t begin = 0;  // UTF-8 byte offset
  std::size_t end = 0;    // UTF-8 byte offset, exclusive
  bool operator==(const TextRange&) const = default;
};

struct RegexMatch {
  TextRange whole;
  std::vector<TextRange> groups;  // capture groups 1..n; an unmatched group is {npos, npos}
};

class Regex {
 public:
  // Fails with ICU's error name when the pattern does not compile.
  [[nodiscard]] static std::expected<Regex, std::string> compile(std::string_view pattern);
  // For the fixed patterns of this code base: a pattern that does not compile is
  // a programming error and aborts.
  static Regex fixed(std::string_view pattern);

  // True when the pattern occurs anywhere in the text.
  bool search(std::string_view text) const;
  // True when the whole text matches.
  bool matchesWhole(std::string_view text) const;
  // All non-overlapping matches, left to right.
  std::vector<RegexMatch> findAll(std::string_view text) const;
  // Every match replaced by the literal text (no group references).
  std::string replaceAll(std::string_view text, std::string_view literal) const;

 private:
  struct Compiled;
  explicit Regex(std::shared_ptr<const Compiled> compiled);
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace kv
