#pragma once
// Masks every long run of numeric characters (phone numbers, record numbers
// that escaped the labelled rules) and fingerprints excerpts.

#include <cstddef>
#include <string>
#include <string_view>

namespace kv::PHIRedaction {

// Numeric characters from which a run is masked.
inline constexpr std::size_t minimumDigitRun = 6;
// Three U+2022 BULLET characters.
inline constexpr std::string_view mask = "\u2022\u2022\u2022";

// Walks the text by grapheme cluster; a run of numeric characters (any script)
// with "." or "-" between or after them becomes `mask` when it holds at least
// `minimumDigitRun` numeric characters.
std::string scrub(std::string_view text);
// True exactly when scrub(text) differs from text.
bool carriesIdentifier(std::string_view text);
// Lower-case hexadecimal SHA-256 of the text's bytes as they stand.
std::string digest(std::string_view text);

}  // namespace kv::PHIRedaction
