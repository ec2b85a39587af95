/*
 * Converts between UTF-8 text and ICU UnicodeString: input goes through a UTF-16 mapping, and
 * output uses ICU's own UTF-8 writer.
 */
#include "kv/core/icu_text.hpp"

#include "utf8.hpp"

namespace kv::text {

icu::UnicodeString toUnicode(std::string_view utf8) {
  const auto mapped = detail::toUtf16Mapped(utf8);
  return icu::UnicodeString(mapped.units.data(), static_cast<int32_t>(mapped.units.size()));
}

std::string fromUnicode(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace kv::text
