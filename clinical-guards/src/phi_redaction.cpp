#include "kv/clinical-guards/phi_redaction.hpp"

#include <unicode/uchar.h>

#include "kv/core/hash.hpp"
#include "kv/core/text.hpp"

namespace kv::PHIRedaction {

namespace {

// Decimal digits of any script, superscripts, fractions, Roman numerals and the like.
bool isNumeric(char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Where a stretch that holds non-ASCII characters ends: between two ASCII
// characters, keeping the first of them (it may still join a mark after it or a
// prepended sign before it). Between two ASCII characters there is always a
// cluster boundary (CR LF aside, which the scrub treats alike either way:
// neither is numeric nor a separator). With a gap above 1, the stretch ends only
// where that many ASCII characters follow.
std::size_t stretchEnd(std::string_view text, std::size_t from, std::size_t gap) {
  const auto asciiAhead = [&](std::size_t at) {
    std::size_t count = 0;
    while (at + count < text.size() && count < gap && isAscii(text[at + count])) ++count;
    return at + count == text.size() && count > 0 ? gap : count;
  };
  std::size_t end = from + 1;
  while (end < text.size() && !(isAscii(text[end - 1]) && asciiAhead(end) >= gap)) ++end;
  return end;
}

// Only a numeric character or a separator can start, extend or end a run differently.
bool mayTouchARun(std::string_view stretch) {
  if (stretch.find_first_of(".-0123456789") != std::string_view::npos) return true;
  for (const char32_t c : text::codePoints(stretch)) {
    if (isNumeric(c)) return true;
  }
  return false;
}

}  // namespace

std::string scrub(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The run is always a contiguous stretch of the input: keep where it starts.
  std::size_t runStart = 0;
  std::size_t runEnd = 0;
  std::size_t runDigits = 0;
  const auto flush = [&] {
    if (runEnd == runStart) return;
    if (runDigits >= minimumDigitRun) {
      out.append(mask);
    } else {
      out.append(text.substr(runStart, runEnd - runStart));
    }
    runDigits = 0;
  };
  // One character (grapheme cluster) of the text.
  const auto take = [&](std::size_t offset, std::size_t length, bool numeric) {
    const auto cluster = text.substr(offset, length);
    const bool inRun = runEnd > runStart;
    if (numeric) {
      if (!inRun) runStart = offset;
      runEnd = offset + length;
      ++runDigits;
    } else if (inRun && (cluster == "." || cluster == "-")) {
      runEnd = offset + length;
    } else {
      flush();
      out.append(cluster);
      runStart = runEnd = offset + length;
    }
  };

  // ASCII goes byte by byte; the break iterator is needed only for stretches
  // around other characters, and only when they hold a digit or a separator.
  std::size_t offset = 0;
  while (offset < text.size()) {
    if (isAscii(text[offset]) && (offset + 1 == text.size() || isAscii(text[offset + 1]))) {
      take(offset, 1, text[offset] >= '0' && text[offset] <= '9');
      ++offset;
      continue;
    }
    std::size_t end = stretchEnd(text, offset, 1);
    if (!mayTouchARun(text.substr(offset, end - offset))) {
      take(offset, end - offset, false);
      offset = end;
      continue;
    }
    // Long enough to make one iterator worth its set-up.
    end = stretchEnd(text, offset, 32);
    const auto stretch = text.substr(offset, end - offset);
    for (const auto cluster : text::graphemes(stretch)) {
      const std::size_t at = offset + static_cast<std::size_t>(cluster.data() - stretch.data());
      take(at, cluster.size(), isNumeric(text::firstCodePoint(cluster)));
    }
    offset = end;
  }
  flush();
  return out;
}

bool carriesIdentifier(std::string_view text) { return scrub(text) != text; }

std::string digest(std::string_view text) { return KVHash::sha256Hex(text); }

}  // namespace kv::PHIRedaction
