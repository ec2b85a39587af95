#include "kv/core/text_normal.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <algorithm>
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
// Guillemets and other opening and closing quotation marks ("«Maria»",
// "„Maria“") read as the plain quotation mark the word rules strip.
bool isQuoteLike(char32_t c) {
  if (c == U'\u201E' || c == U'\u2E42' || c == U'\u301D' || c == U'\u301E' || c == U'\u301F') return true;
  const auto category = u_charType(static_cast<UChar32>(c));
  return category == U_INITIAL_PUNCTUATION || category == U_FINAL_PUNCTUATION;
}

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
    case U'\u2032': return true;
    default: return false;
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

bool isNonAsciiDigit(char32_t c) { return c > 0x7F && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

// Latin-1 letters and signs: only the soft hyphen, the acute accent, the
// middle dot and the guillemets are touched by a step other than NFKC (which
// is checked on its own).
bool isPlainLatin1(char32_t c) {
  return c >= 0xA0 && c <= 0xFF && c != 0xAD && c != 0xB4 && c != 0xB7 && c != 0xAB && c != 0xBB;
}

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

// ICU's confusable skeleton of one code point, composed, or nothing when
// the checker cannot give one. The checker is shared behind a lock and the
// answers are kept: look-alikes are rare, and the set a text can hold is small.
// Latin letters outside the alphabets written in Portuguese that a reader
// takes for plain ones: small capitals ("ᴍᴀʀɪᴀ"), IPA and other phonetic
// letters. ICU's Latin-ASCII transform reads them; only a reading of ASCII
// letters is kept.
bool isLatinVariantBlock(char32_t c) {
  return (c >= 0x250 && c <= 0x2AF) || (c >= 0x1D00 && c <= 0x1DBF) || (c >= 0x2C60 && c <= 0x2C7F) ||
         (c >= 0xA720 && c <= 0xA7FF) || (c >= 0xAB30 && c <= 0xAB6F);
}

std::optional<std::string> latinVariantReading(char32_t c) {
  if (!isLatinVariantBlock(c) || !u_isalpha(static_cast<UChar32>(c))) return std::nullopt;
  static std::mutex lock;
  static std::unordered_map<char32_t, std::optional<std::string>> known;
  static const std::unique_ptr<icu::Transliterator> toAscii = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> created(
        icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(created) : nullptr;
  }();
  const std::scoped_lock guard(lock);
  if (const auto found = known.find(c); found != known.end()) return found->second;
  std::optional<std::string> reading;
  if (toAscii) {
    icu::UnicodeString letter(static_cast<UChar32>(c));
    toAscii->transliterate(letter);
    std::string ascii;
    letter.toUTF8String(ascii);
    const bool letters = !ascii.empty() && ascii.size() <= 2 && std::all_of(ascii.begin(), ascii.end(), [](char x) {
      return (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z');
    });
    if (letters) reading = ascii;
  }
  known.emplace(c, reading);
  return reading;
}

std::optional<std::string> skeletonOf(char32_t c) {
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

  std::optional<std::string> skeleton;
  if (checker) {
    const std::string letter = toUtf8(c);
    char buffer[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uspoof_getSkeletonUTF8(checker.get(), 0, letter.data(), static_cast<int32_t>(letter.size()),
                                                  buffer, sizeof buffer, &status);
    if (U_SUCCESS(status) && length > 0 && length < static_cast<int32_t>(sizeof buffer)) {
      skeleton = normalized(std::string_view(buffer, static_cast<std::size_t>(length)), false);
    }
  }
  known.emplace(c, skeleton);
  return skeleton;
}

// The Latin reading of one letter of another script, or nothing when its
// skeleton is not made of ASCII letters (with accents).
std::optional<std::string> latinReading(char32_t c) {
  const auto skeleton = skeletonOf(c);
  if (!skeleton) return std::nullopt;
  bool asciiBase = false;
  for (const char32_t part : codePoints(*skeleton)) {
    if ((part >= U'a' && part <= U'z') || (part >= U'A' && part <= U'Z')) {
      asciiBase = true;
    } else if (!isLatinLetter(part) && (U_GET_GC_MASK(static_cast<UChar32>(part)) & U_GC_M_MASK) == 0) {
      return std::nullopt;
    }
  }
  return asciiBase ? skeleton : std::nullopt;
}

bool isPunctuationOrSymbol(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

// The ASCII separator a punctuation mark or symbol is drawn like ("∕" and
// "⁄" as "/", "∶" as ":", "‚" as ","), or 0. Middle dots of every kind read
// as a period; the bullet is left alone, since masks are written with it.
char separatorReading(char32_t c) {
  if (c < 0x80 || c == U'\u2022' || !isPunctuationOrSymbol(c)) return 0;
  const auto skeleton = skeletonOf(c);
  if (!skeleton) return 0;
  if (*skeleton == "\u00B7") return '.';
  if (skeleton->size() != 1) return 0;
  const char ascii = (*skeleton)[0];
  return std::string_view("/.,:;-'()").find(ascii) != std::string_view::npos ? ascii : 0;
}

// Characters drawn as an empty space that are not white space: the Braille
// blank, the Hangul fillers and the Mongolian vowel separator (a space in
// older Unicode). Between words they separate words.
bool isBlankLookalike(char32_t c) {
  return c == U'\u2800' || c == U'\u115F' || c == U'\u1160' || c == U'\u3164' || c == U'\uFFA0' || c == U'\u180E';
}

bool isLeftoverMark(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_MN_MASK | U_GC_ME_MASK)) != 0;
}

bool isAsciiDigitByte(char c) { return c >= '0' && c <= '9'; }

// Whether any step of visibleForm can change this code point.
bool mayChange(char32_t c) {
  if (c < 0x80) return c == U'`';
  if (isPlainLatin1(c)) return false;
  return isBlankLookalike(c) || isDefaultIgnorable(c) || isDash(c) || isApostropheLike(c) || isQuoteLike(c) ||
         isNonAsciiDigit(c) || latinVariantReading(c).has_value() || isForeignLetter(c) || isLeftoverMark(c) ||
         separatorReading(c) != 0;
}

// Blank look-alikes as blanks, default ignorables out, dashes, apostrophes and
// other separators unified, digits as ASCII; a lone bullet between digits is a separator too ("123•456").
std::string unifiedMarks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const auto cp = detail::decodeAt(text, offset);
    const auto bytes = text.substr(offset, cp.byteLength);
    offset += cp.byteLength;
    if (cp.value < 0x80 && cp.value != U'`') {
      out += bytes;
    } else if (isBlankLookalike(cp.value)) {
      out += ' ';
    } else if (isDefaultIgnorable(cp.value)) {
      continue;
    } else if (isDash(cp.value)) {
      out += '-';
    } else if (isApostropheLike(cp.value)) {
      out += '\'';
    } else if (isQuoteLike(cp.value)) {
      out += '"';
    } else if (const auto reading = latinVariantReading(cp.value)) {
      out += *reading;
    } else if (isNonAsciiDigit(cp.value)) {
      out += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(cp.value)));
    } else if (const char separator = separatorReading(cp.value); separator != 0) {
      out += separator;
    } else if (cp.value == U'\u2022' && !out.empty() && isAsciiDigitByte(out.back()) && offset < text.size() &&
               isAsciiDigitByte(text[offset])) {
      out += '.';
    } else {
      out += bytes;
    }
  }
  return out;
}

// NFKC, except that the ordinal indicators stay as written: "nº 12345",
// "1º/2/2020" and "Srª" are what the de-identifying patterns and the title
// words know, and a reader sees them as ordinals, not as the letters o and a.
std::string nfkcKeepingOrdinals(std::string_view text) {
  std::string out;
  std::size_t segment = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const auto cp = detail::decodeAt(text, offset);
    offset += cp.byteLength;
    if (cp.value != U'\u00AA' && cp.value != U'\u00BA') continue;
    if (offset < text.size() && isLeftoverMark(detail::decodeAt(text, offset).value)) continue;
    out += normalized(text.substr(segment, offset - cp.byteLength - segment), true);
    out += text.substr(offset - cp.byteLength, cp.byteLength);
    segment = offset;
  }
  if (segment == 0) return normalized(text, true);
  out += normalized(text.substr(segment), true);
  return out;
}

// Combining marks that composed with nothing ("M\u0336aria" struck through)
// change no letter a reader sees.
std::string withoutLeftoverMarks(std::string text) {
  bool any = false;
  for (std::size_t offset = 0; offset < text.size() && !any;) {
    const auto cp = detail::decodeAt(text, offset);
    any = cp.value >= 0x300 && isLeftoverMark(cp.value);
    offset += cp.byteLength;
  }
  if (!any) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const auto cp = detail::decodeAt(text, offset);
    if (!isLeftoverMark(cp.value)) out += std::string_view(text).substr(offset, cp.byteLength);
    offset += cp.byteLength;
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
    changes =
        mayChange(cp.value) || (cp.value == U'\u2022' && offset > 0 && isAsciiDigitByte(text[offset - 1]) &&
                                offset + cp.byteLength < text.size() && isAsciiDigitByte(text[offset + cp.byteLength]));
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
  // Marks left uncomposed once look-alikes are read go last.
  return withoutLeftoverMarks(latinLookalikesAsLatin(unifiedMarks(nfkcKeepingOrdinals(unifiedMarks(text)))));
}

}  // namespace kv::text
