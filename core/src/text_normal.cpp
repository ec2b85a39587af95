#include "kv/core/text_normal.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "kv/core/text.hpp"
#include "utf8.hpp"

namespace kv::text {

namespace {

bool isDash(char32_t c) {
  return c == U'\u2212' || c == U'\u02D7' || c == U'\u2796' ||
         u_charType(static_cast<UChar32>(c)) == U_DASH_PUNCTUATION;
}

// Marks that stand for an apostrophe between letters ("D’Ávila", "D´Ávila").
bool isApostropheLike(char32_t c) {
  switch (c) {
    case U'`':
    case U'\u00B4':
    case U'\u02B9':
    case U'\u02BB':
    case U'\u02BC':
    case U'\u2018':
    case U'\u2019':
    case U'\u201B':
    case U'\u2032':
      return true;
    default:
      return false;
  }
}

bool isForeignLetter(char32_t c) {
  if (!u_isalpha(static_cast<UChar32>(c))) return false;
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  return U_SUCCESS(status) && script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED;
}

bool isLatinLetter(char32_t c) {
  if (!u_isalpha(static_cast<UChar32>(c))) return false;
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_LATIN && U_SUCCESS(status);
}

bool isLetterOrMark(char32_t c) {
  return u_isalpha(static_cast<UChar32>(c)) || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool isNonAsciiDigit(char32_t c) {
  return c > 0x7F && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// Latin-1 letters and signs: only the soft hyphen and the acute accent are
// touched by a step other than NFKC (which is checked on its own).
bool isPlainLatin1(char32_t c) { return c >= 0xA0 && c <= 0xFF && c != 0xAD && c != 0xB4; }

const icu::Normalizer2* normalizer(bool compatibility) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* instance =
      compatibility ? icu::Normalizer2::getNFKCInstance(status) : icu::Normalizer2::getNFCInstance(status);
  return U_SUCCESS(status) ? instance : nullptr;
}

std::string normalized(std::string_view text, bool compatibility) {
  const icu::Normalizer2* instance = normalizer(compatibility);
  if (instance == nullptr) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  if (instance->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  status = U_ZERO_ERROR;
  instance->normalizeUTF8(0, piece, sink, nullptr, status);
  return U_SUCCESS(status) ? out : std::string(text);
}

// The Latin reading ICU's confusable data gives one letter of another script,
// or nothing when its skeleton is not made of ASCII letters (with accents).
// The checker is shared behind a lock and the answers are kept: look-alikes
// are rare, and the set a text can hold is small.
std::optional<std::string> latinReading(char32_t c) {
  static std::mutex lock;
  static std::unordered_map<char32_t, std::optional<std::string>> known;
  static const std::unique_ptr<USpoofChecker, decltype(&uspoof_close)> checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* opened = uspoof_open(&status);
    if (U_FAILURE(status)) opened = nullptr;
    return std::unique_ptr<USpoofChecker, decltype(&uspoof_close)>(opened, &uspoof_close);
  }();
  const std::scoped_lock guard(lock);
  if (const auto found = known.find(c); found != known.end()) return found->second;

  std::optional<std::string> reading;
  if (checker) {
    const std::string letter = toUtf8(c);
    char skeleton[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uspoof_getSkeletonUTF8(checker.get(), 0, letter.data(), static_cast<int32_t>(letter.size()),
                                                  skeleton, sizeof skeleton, &status);
    if (U_SUCCESS(status) && length > 0 && length < static_cast<int32_t>(sizeof skeleton)) {
      const std::string composed = normalized(std::string_view(skeleton, static_cast<std::size_t>(length)), false);
      bool asciiBase = false;
      bool latin = true;
      for (const char32_t part : codePoints(composed)) {
        if ((part >= U'a' && part <= U'z') || (part >= U'A' && part <= U'Z')) {
          asciiBase = true;
        } else if (!isLatinLetter(part) && (U_GET_GC_MASK(static_cast<UChar32>(part)) & U_GC_M_MASK) == 0) {
          latin = false;
        }
      }
      if (asciiBase && latin) reading = composed;
    }
  }
  known.emplace(c, reading);
  return reading;
}

// Whether any step of visibleForm can change this code point.
bool mayChange(char32_t c) {
  if (c < 0x80) return c == U'`';
  if (isPlainLatin1(c)) return false;
  return isDefaultIgnorable(c) || isDash(c) || isApostropheLike(c) || isNonAsciiDigit(c) || isForeignLetter(c);
}

// Default ignorables out, dashes and apostrophes unified, digits as ASCII.
std::string unifiedMarks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const auto cp = detail::decodeAt(text, offset);
    const auto bytes = text.substr(offset, cp.byteLength);
    offset += cp.byteLength;
    if (cp.value < 0x80 && cp.value != U'`') {
      out += bytes;
    } else if (isDefaultIgnorable(cp.value)) {
      continue;
    } else if (isDash(cp.value)) {
      out += '-';
    } else if (isApostropheLike(cp.value)) {
      out += '\'';
    } else if (isNonAsciiDigit(cp.value)) {
      out += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(cp.value)));
    } else {
      out += bytes;
    }
  }
  return out;
}

}  // namespace

bool isDefaultIgnorable(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

std::string withoutDefaultIgnorables(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const auto cp = detail::decodeAt(text, offset);
    if (!isDefaultIgnorable(cp.value)) out += text.substr(offset, cp.byteLength);
    offset += cp.byteLength;
  }
  return out;
}

std::string nfkc(std::string_view text) { return normalized(text, true); }

std::string latinLookalikesAsLatin(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool mapped = false;
  for (std::size_t offset = 0; offset < text.size();) {
    const auto first = detail::decodeAt(text, offset);
    if (!isLetterOrMark(first.value)) {
      out += text.substr(offset, first.byteLength);
      offset += first.byteLength;
      continue;
    }
    // One word: a run of letters and marks.
    std::size_t end = offset;
    bool hasLatin = false;
    bool allForeignReadAsLatin = true;
    bool hasForeign = false;
    while (end < text.size()) {
      const auto cp = detail::decodeAt(text, end);
      if (!isLetterOrMark(cp.value)) break;
      if (isLatinLetter(cp.value)) hasLatin = true;
      if (isForeignLetter(cp.value)) {
        hasForeign = true;
        if (!latinReading(cp.value)) allForeignReadAsLatin = false;
      }
      end += cp.byteLength;
    }
    const auto word = text.substr(offset, end - offset);
    if (!hasForeign || !(hasLatin || allForeignReadAsLatin)) {
      out += word;
    } else {
      for (std::size_t at = 0; at < word.size();) {
        const auto cp = detail::decodeAt(word, at);
        const auto reading = isForeignLetter(cp.value) ? latinReading(cp.value) : std::nullopt;
        if (reading) {
          out += *reading;
          mapped = true;
        } else {
          out += word.substr(at, cp.byteLength);
        }
        at += cp.byteLength;
      }
    }
    offset = end;
  }
  // A Latin letter taken for a foreign one may now meet the accents that followed it.
  return mapped ? normalized(out, false) : out;
}

std::string visibleForm(std::string_view text) {
  bool changes = false;
  for (std::size_t offset = 0; offset < text.size() && !changes;) {
    if (static_cast<unsigned char>(text[offset]) < 0x80) {
      changes = text[offset] == '`';
      ++offset;
      continue;
    }
    const auto cp = detail::decodeAt(text, offset);
    changes = mayChange(cp.value);
    offset += cp.byteLength;
  }
  if (!changes) {
    const icu::Normalizer2* instance = normalizer(true);
    UErrorCode status = U_ZERO_ERROR;
    if (instance == nullptr ||
        (instance->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status) &&
         U_SUCCESS(status))) {
      return std::string(text);
    }
  }

  // NFKC can bring out dashes (small em dash) and ignorables of its own, so
  // the marks are unified on both sides of it; look-alikes are read last, on
  // letters that compatibility forms no longer disguise.
  return latinLookalikesAsLatin(unifiedMarks(nfkc(unifiedMarks(text))));
}

}  // namespace kv::text
