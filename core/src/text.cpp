/*
 * UTF-8 text helpers built on a forward code point decoder and on ICU. Functions returning
 * string_view give views into the caller's text, so that text must outlive the results. Unicode
 * work runs on a UTF-16 copy whose unit-to-byte map turns ICU positions back into byte offsets.
 * When ICU fails, the functions fall back to simpler results, often the input itself, instead of
 * reporting an error.
 */
#include "kv/core/text.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>

#include "kv/core/icu_text.hpp"
#include "utf8.hpp"

namespace kv::text {

// Covers LF, VT, FF and CR (0x0A to 0x0D) plus NEL and the Unicode line and paragraph separators.
bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Only tab and space separators (Zs) count, so trimWhitespace keeps line breaks.
bool isWhitespace(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isWhitespaceOrNewline(char32_t c) { return isWhitespace(c) || isNewline(c); }

namespace {

template <class Predicate>
std::string_view trimmed(std::string_view text, Predicate inSet) {
  // One forward pass: invalid UTF-8 cannot be decoded backwards reliably.
  std::size_t begin = text.size();
  // begin stays at text.size() until a code point outside the set is found; end always sits just
  // past the last kept code point.
  std::size_t end = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const auto cp = detail::decodeAt(text, offset);
    if (!inSet(cp.value)) {
      if (begin == text.size()) begin = offset;
      end = offset + cp.byteLength;
    }
    offset += cp.byteLength;
  }
  // Every code point was in the set, so an empty view at the start is returned.
  if (begin == text.size()) return text.substr(0, 0);
  // Example: " ab\t" gives begin 1 and end 3, so the result is "ab".
  return text.substr(begin, end - begin);
}

}  // namespace

std::string_view trimWhitespace(std::string_view text) { return trimmed(text, isWhitespace); }

std::string_view trimWhitespaceAndNewlines(std::string_view text) { return trimmed(text, isWhitespaceOrNewline); }

bool isValidUtf8(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    const auto cp = detail::decodeAt(text, offset);
    // A one-byte U+FFFD is treated as an undecodable byte; a U+FFFD actually written in the text
    // is three bytes long and passes.
    if (cp.value == U'\uFFFD' && cp.byteLength == 1) return false;
    offset += cp.byteLength;
  }
  return true;
}

CodePointAt codePointAt(std::string_view text, std::size_t offset) {
  const auto cp = detail::decodeAt(text, offset);
  return {cp.value, cp.byteLength, !(cp.value == U'\uFFFD' && cp.byteLength == 1)};
}

std::u32string codePoints(std::string_view text) {
  std::u32string result;
  result.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const auto cp = detail::decodeAt(text, offset);
    result.push_back(cp.value);
    offset += cp.byteLength;
  }
  return result;
}

std::string toUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) out += toUtf8(c);
  return out;
}

char32_t firstCodePoint(std::string_view text) {
  if (text.empty()) return 0;
  return detail::decodeAt(text, 0).value;
}

std::vector<std::string_view> graphemes(std::string_view text) {
  std::vector<std::string_view> clusters;
  if (text.empty()) return clusters;
  const auto mapped = detail::toUtf16Mapped(text);
  UErrorCode status = U_ZERO_ERROR;
  // Clusters come from ICU's root-locale character break iterator.
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  const icu::UnicodeString unicode(false, mapped.units.data(), static_cast<int32_t>(mapped.units.size()));
  if (U_FAILURE(status)) {
    // Without a break iterator, fall back to one cluster per code point.
    for (std::size_t offset = 0; offset < text.size();) {
      const auto cp = detail::decodeAt(text, offset);
      clusters.push_back(text.substr(offset, cp.byteLength));
      offset += cp.byteLength;
    }
    return clusters;
  }
  it->setText(unicode);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    // Break positions are UTF-16 unit indices; byteOffsetOfUnit turns them into byte offsets, so
    // each cluster is a view into text.
    const std::size_t from = mapped.byteOffsetOfUnit[static_cast<std::size_t>(start)];
    const std::size_t to = mapped.byteOffsetOfUnit[static_cast<std::size_t>(end)];
    clusters.push_back(text.substr(from, to - from));
  }
  return clusters;
}

// Segments the whole text, so the cost grows with its length.
std::size_t graphemeCount(std::string_view text) { return graphemes(text).size(); }

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
  if (count == 0) return text.substr(0, 0);
  // A boundary depends only on what precedes it and on the code point after
  // it, so a window of the text that holds more than `count` clusters ends its
  // count-th one where the whole text would: a long text is cut without
  // being segmented whole.
  for (std::size_t window = count * 16; window < text.size(); window *= 4) {
    std::size_t end = window;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    const auto clusters = graphemes(text.substr(0, end));
    // Only more than count clusters proves the count-th one is complete; with exactly count, the
    // last one could still grow past the window.
    if (clusters.size() > count) {
      const auto& last = clusters[count - 1];
      return text.substr(0, static_cast<std::size_t>(last.data() - text.data()) + last.size());
    }
  }
  const auto clusters = graphemes(text);
  // A text with count clusters or fewer is returned whole.
  if (clusters.size() <= count) return text;
  const auto& last = clusters[count - 1];
  return text.substr(0, static_cast<std::size_t>(last.data() - text.data()) + last.size());
}

namespace {

// Most keys, headers and words are plain ASCII: lower-casing them byte by byte
// gives exactly what the Unicode mapping would, without a round trip through ICU.
std::optional<std::string> asciiLowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Any non-ASCII byte sends the whole text to the ICU path.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string lowercased(std::string_view text) {
  // Example: "ÁGUA" holds non-ASCII bytes and goes through ICU's root-locale lower-casing, giving
  // "água".
  if (auto ascii = asciiLowercased(text)) return *std::move(ascii);
  auto unicode = toUnicode(text);
  unicode.toLower(icu::Locale::getRoot());
  return fromUnicode(unicode);
}

std::string foldedPortuguese(std::string_view text) {
  // ASCII carries no diacritics: its fold is its lower case.
  if (auto ascii = asciiLowercased(text)) return *std::move(ascii);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfcInstance = icu::Normalizer2::getNFCInstance(status);
  // Without both normalizers the plain lower case is returned, with accents kept.
  if (U_FAILURE(status)) return lowercased(text);
  auto unicode = toUnicode(text);
  // Case-folds, decomposes to NFD, drops nonspacing marks (Mn), lower-cases with pt-BR rules and
  // recomposes: "Ação" becomes "acao".
  unicode.foldCase();
  icu::UnicodeString decomposed = nfd->normalize(unicode, status);
  if (U_FAILURE(status)) return lowercased(text);
  icu::UnicodeString withoutMarks;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) withoutMarks.append(c);
    i += U16_LENGTH(c);
  }
  withoutMarks.toLower(icu::Locale("pt", "BR"));
  icu::UnicodeString composed = nfcInstance->normalize(withoutMarks, status);
  // If recomposition fails, the mark-free text is returned uncomposed.
  if (U_FAILURE(status)) return fromUnicode(withoutMarks);
  return fromUnicode(composed);
}

std::string nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  // Any ICU failure returns the input unchanged.
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString composed = normalizer->normalize(toUnicode(text), status);
  if (U_FAILURE(status)) return std::string(text);
  return fromUnicode(composed);
}

std::string replacingAll(std::string_view text, std::string_view target, std::string_view replacement) {
  // An empty target would match everywhere, so the text is returned as it is.
  if (target.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // Each search resumes after the previous match, so matches never overlap: replacing "aa" in
  // "aaa" gives the replacement followed by "a".
  for (std::size_t at = text.find(target); at != std::string_view::npos; at = text.find(target, from)) {
    out.append(text.substr(from, at - from));
    out.append(replacement);
    from = at + target.size();
  }
  out.append(text.substr(from));
  return out;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  // An empty separator yields the whole text as a single piece.
  if (separator.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  // The tail is always added, so "a,b," splits into "a", "b" and "".
  pieces.push_back(text.substr(from));
  return pieces;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t lineStart = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto cp = detail::decodeAt(text, offset);
    // Any newline code point ends a line, not only LF.
    if (isNewline(cp.value)) {
      lines.push_back(text.substr(lineStart, offset - lineStart));
      offset += cp.byteLength;
      // CR followed by LF counts as one break, so "a\r\nb" gives two lines.
      if (cp.value == U'\r' && offset < text.size() && text[offset] == '\n') ++offset;
      lineStart = offset;
    } else {
      offset += cp.byteLength;
    }
  }
  // The last line is always added: an empty text gives one empty line, and a trailing newline
  // gives an empty last line.
  lines.push_back(text.substr(lineStart));
  return lines;
}

}  // namespace kv::text
