#pragma once
// UTF-8 <-> ICU bridge for the few places that need ICU itself (character
// properties, transliteration). Everything else uses kv/core/text.hpp.

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace kv::text {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string fromUnicode(const icu::UnicodeString& text);

}  // namespace kv::text
