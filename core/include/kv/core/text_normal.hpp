#pragma once
// The text as a reader sees it, for judging what it says, never for rewriting
// it: the same visible words must read the same however they were encoded
// (composed or decomposed accents, full-width forms, invisible format
// characters, look-alike letters of other scripts, odd dashes and apostrophes).

#include <string>
#include <string_view>

namespace kv::text {

// Zero-width spaces and joiners, soft hyphens, bidirectional controls,
// variation selectors and the other Default_Ignorable_Code_Point characters.
bool isDefaultIgnorable(char32_t c);
std::string withoutDefaultIgnorables(std::string_view text);

// Compatibility composition (NFKC): "ｐａｃｉｅｎｔｅ" reads "paciente", "Jose\u0301" reads "José".
std::string nfkc(std::string_view text);

// Letters of another script that ICU's confusable data reads as Latin letters
// (Cyrillic "а", Greek "Ο" ...) become those Latin letters, inside words that
// hold a Latin letter or are made only of such look-alikes. Real words of
// other scripts stay as they are.
std::string latinLookalikesAsLatin(std::string_view text);

// All of the above in one reading (the ordinal indicators "º" and "ª" kept
// as written), plus: characters drawn blank (Braille blank, Hangul fillers)
// as a blank, every dash and minus sign as "-", typographic
// apostrophes and primes as "'", other separators drawn like "/", ".", ",",
// ":" or "-" as those, decimal digits of any script as ASCII digits, and
// combining marks that compose with nothing dropped. Idempotent; returns the text itself (same bytes) when it is
// already in that form, which is the common case and is checked quickly.
std::string visibleForm(std::string_view text);

}  // namespace kv::text
