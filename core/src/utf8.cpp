/*
 * Decodes UTF-8 one code point at a time and builds a UTF-16 copy of a text along with a per-unit
 * table of the byte offset where each unit's code point starts. toUtf16Mapped walks the text with
 * decodeAt and advances by each decoded length, so a malformed byte becomes one U+FFFD unit and
 * the walk resumes at the next byte. byteOffset answers lookups in that table and refuses indices
 * that land on the second half of a surrogate pair.
 */
#include "utf8.hpp"

namespace kv::detail {

// Precondition: offset < text.size(), because the lead byte is read without a bounds check.
DecodedCodePoint decodeAt(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(offset);
  const DecodedCodePoint invalid{U'\uFFFD', offset, 1};
  if (lead < 0x80) return {lead, offset, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return invalid;
  }
  if (offset + length > text.size()) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(offset + i);
    if ((next & 0xC0) != 0x80) return invalid;
    value = (value << 6) | (next & 0x3F);
  }
  // minimum rejects overlong forms; for example, C0 80 decodes to 0, which is below 0x80. The
  // other two tests reject values past U+10FFFF and surrogate code points.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid;
  return {value, offset, length};
}

std::size_t Utf16Mapped::byteOffset(std::size_t unitIndex) const {
  if (unitIndex >= byteOffsetOfUnit.size() || !startsCodePoint[unitIndex]) return std::string::npos;
  return byteOffsetOfUnit[unitIndex];
}

Utf16Mapped toUtf16Mapped(std::string_view text) {
  Utf16Mapped mapped;
  mapped.units.reserve(text.size());
  mapped.byteOffsetOfUnit.reserve(text.size() + 1);
  mapped.startsCodePoint.reserve(text.size() + 1);
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto cp = decodeAt(text, offset);
    // Worked: U+1F600 gives v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low
    // unit is 0xDC00 + 0x200 = 0xDE00. Both units share one byte offset, and only the first is
    // marked as a start.
    if (cp.value >= 0x10000) {
      const char32_t v = cp.value - 0x10000;
      mapped.units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      mapped.units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
      mapped.byteOffsetOfUnit.push_back(offset);
      mapped.byteOffsetOfUnit.push_back(offset);
      mapped.startsCodePoint.push_back(true);
      mapped.startsCodePoint.push_back(false);
    } else {
      mapped.units.push_back(static_cast<char16_t>(cp.value));
      mapped.byteOffsetOfUnit.push_back(offset);
      mapped.startsCodePoint.push_back(true);
    }
    offset += cp.byteLength;
  }
  // This sentinel maps index units.size() to text.size(), so an end index one past the last unit
  // still converts.
  mapped.byteOffsetOfUnit.push_back(text.size());
  mapped.startsCodePoint.push_back(true);
  return mapped;
}

}  // namespace kv::detail
