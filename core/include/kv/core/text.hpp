#pragma once
// Text helpers over UTF-8 std::string. Every place that trims, counts or cuts
// "characters" goes through here so the whole system agrees on what a
// character (an extended grapheme cluster) and white space are.
// Invalid UTF-8 never throws: each invalid byte is read as U+FFFD where a code
// point is needed and is kept as it was where text is copied.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::text {

// Tabs and Unicode space separators (general category Zs).
bool isWhitespace(char32_t c);
// isWhitespace plus line feed, vertical tab, form feed, carriage return, NEL,
// line separator and paragraph separator.
bool isWhitespaceOrNewline(char32_t c);
// Unicode newline characters: LF, VT, FF, CR, NEL, LS, PS.
bool isNewline(char32_t c);

std::string_view trimWhitespace(std::string_view text);
std::string_view trimWhitespaceAndNewlines(std::string_view text);

bool isValidUtf8(std::string_view text);

// Decodes UTF-8 into code points; each invalid byte becomes U+FFFD.
std::u32string codePoints(std::string_view text);
std::string toUtf8(char32_t c);
std::string toUtf8(std::u32string_view text);
// The code point at a byte offset and its length in bytes. An ill-formed
// sequence (cut short, overlong, a surrogate, past U+10FFFF) is one byte
// long, reads as U+FFFD and is marked not valid.
struct CodePointAt {
  char32_t value;
  std::size_t length;
  bool valid;
};
[[nodiscard]] CodePointAt codePointAt(std::string_view text, std::size_t offset);
// First code point of the text (U+FFFD for an invalid lead byte, 0 when empty).
char32_t firstCodePoint(std::string_view text);

// Extended grapheme clusters.
std::vector<std::string_view> graphemes(std::string_view text);
std::size_t graphemeCount(std::string_view text);
// The first `count` grapheme clusters (the whole text when it has fewer).
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// Full Unicode lower-casing (root locale: no Turkish dotless-i rules).
std::string lowercased(std::string_view text);
// Case- and diacritic-insensitive form for comparisons under pt_BR:
// "Mãe", "MAE" and "mãe" all become "mae".
std::string foldedPortuguese(std::string_view text);
// Canonical composition (NFC).
std::string nfc(std::string_view text);

// Literal, non-overlapping, left-to-right replacement of every occurrence.
std::string replacingAll(std::string_view text, std::string_view target, std::string_view replacement);

// Splits at every occurrence of the separator (empty pieces kept).
std::vector<std::string_view> split(std::string_view text, std::string_view separator);
// Splits at Unicode line breaks (CR LF counts as one break).
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace kv::text
