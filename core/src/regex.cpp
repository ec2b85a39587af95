/*
 * Wraps ICU regular expressions for UTF-8 text. A pattern is compiled once and shared by every
 * copy of the Regex. Each query converts the text to UTF-16 along with a map back to byte offsets,
 * so matches come back as byte ranges into the caller's text. search, findAll and replaceAll share
 * one match loop, while matchesWhole tests the whole text at once.
 */
#include "kv/core/regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>

#include "kv/core/icu_text.hpp"
#include "utf8.hpp"

namespace kv {

struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

// The pattern is held through a shared_ptr to const, so copies of a Regex share one ICU pattern.
Regex::Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

std::expected<Regex, std::string> Regex::compile(std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(text::toUnicode(pattern), 0, parseError, status));
  if (U_FAILURE(status) || !compiled) return std::unexpected(std::string(u_errorName(status)));
  auto holder = std::make_shared<Compiled>();
  holder->pattern = std::move(compiled);
  return Regex(std::move(holder));
}

Regex Regex::fixed(std::string_view pattern) {
  auto compiled = compile(pattern);
  if (!compiled) {
    // A pattern that fails to compile prints ICU's error name and ends the process, so callers of
    // fixed never see an error value.
    std::fprintf(stderr, "kv::Regex: fixed pattern does not compile (%s)\n", compiled.error().c_str());
    std::abort();
  }
  return std::move(*compiled);
}

namespace {

// Runs `onMatch(matcher, mapped)` for every match; stops when it returns false.
template <class OnMatch>
void eachMatch(const icu::RegexPattern& pattern, std::string_view text, OnMatch onMatch) {
  const auto mapped = detail::toUtf16Mapped(text);
  // The UnicodeString is a read-only alias of mapped.units and is not a copy, so mapped must
  // outlive the matcher.
  const icu::UnicodeString unicode(false, mapped.units.data(), static_cast<int32_t>(mapped.units.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(unicode, status));
  if (U_FAILURE(status) || !matcher) return;
  // An ICU error during find ends the loop quietly, and matches already reported stay reported.
  while (matcher->find(status) && U_SUCCESS(status)) {
    if (!onMatch(*matcher, mapped)) return;
  }
}

TextRange mapRange(const detail::Utf16Mapped& mapped, int32_t start, int32_t end) {
  // ICU reports -1 for a group that took no part in the match; it becomes an npos pair instead of
  // a byte offset.
  if (start < 0 || end < 0) return {std::string::npos, std::string::npos};
  return {mapped.byteOffset(static_cast<std::size_t>(start)), mapped.byteOffset(static_cast<std::size_t>(end))};
}

}  // namespace

bool Regex::search(std::string_view text) const {
  bool found = false;
  eachMatch(*compiled_->pattern, text, [&](icu::RegexMatcher&, const detail::Utf16Mapped&) {
    found = true;
    // Returning false stops the loop after the first match.
    return false;
  });
  return found;
}

bool Regex::matchesWhole(std::string_view text) const {
  const auto mapped = detail::toUtf16Mapped(text);
  const icu::UnicodeString unicode(false, mapped.units.data(), static_cast<int32_t>(mapped.units.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(unicode, status));
  if (U_FAILURE(status) || !matcher) return false;
  // matches() succeeds only if the pattern covers the entire text, unlike the find used by search.
  const bool whole = matcher->matches(status);
  return U_SUCCESS(status) && whole;
}

std::vector<RegexMatch> Regex::findAll(std::string_view text) const {
  std::vector<RegexMatch> matches;
  eachMatch(*compiled_->pattern, text, [&](icu::RegexMatcher& matcher, const detail::Utf16Mapped& mapped) {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    match.whole = mapRange(mapped, matcher.start(status), matcher.end(status));
    // Group 0 is the whole match, already stored in match.whole, so capture groups start at 1.
    for (int32_t group = 1; group <= matcher.groupCount(); ++group) {
      match.groups.push_back(mapRange(mapped, matcher.start(group, status), matcher.end(group, status)));
    }
    matches.push_back(std::move(match));
    return true;
  });
  return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view literal) const {
  std::string out;
  std::size_t from = 0;
  for (const auto& match : findAll(text)) {
    if (match.whole.begin == std::string::npos || match.whole.end == std::string::npos) continue;
    // Example: text "a1b2", pattern \d, literal "#": appends "a", "#", then "b", "#", then the
    // empty tail, giving "a#b#".
    out.append(text.substr(from, match.whole.begin - from));
    out.append(literal);
    from = match.whole.end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace kv
