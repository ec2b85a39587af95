#include "kv/clinical-guards/phi_redaction.hpp"

#include <unicode/uchar.h>

#include "kv/core/hash.hpp"
#include "kv/core/text.hpp"

namespace kv::PHIRedaction {

namespace {

// Decimal digits of any script, superscripts, fractions, Roman numerals and the like.
bool isNumeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool hasNumeric(std::string_view text) {
  for (const char32_t c : text::codePoints(text)) {
    if (isNumeric(c)) return true;
  }
  return false;
}

}  // namespace

std::string scrub(std::string_view text) {
  if (!hasNumeric(text)) return std::string(text);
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
    runStart = runEnd;
    runDigits = 0;
  };
  for (const auto cluster : text::graphemes(text)) {
    const std::size_t offset = static_cast<std::size_t>(cluster.data() - text.data());
    const bool inRun = runEnd > runStart;
    if (isNumeric(text::firstCodePoint(cluster))) {
      if (!inRun) runStart = offset;
      runEnd = offset + cluster.size();
      ++runDigits;
    } else if (inRun && (cluster == "." || cluster == "-")) {
      runEnd = offset + cluster.size();
    } else {
      flush();
      out.append(cluster);
      runStart = runEnd = offset + cluster.size();
    }
  }
  flush();
  return out;
}

bool carriesIdentifier(std::string_view text) { return scrub(text) != text; }

std::string digest(std::string_view text) { return KVHash::sha256Hex(text); }

}  // namespace kv::PHIRedaction
