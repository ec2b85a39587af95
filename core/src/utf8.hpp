#pragma once
// Private UTF-8 decoding shared by the text helpers and the regex wrapper:
// decodes while remembering where each code point started, so that ranges
// found on code points or UTF-16 units map back onto the original bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::detail {

struct DecodedCodePoint {
  char32_t value;
  std::size_t byteOffset;
  std::size_t byteLength;
};

// Decodes one code point at `offset`; an invalid sequence yields U+FFFD of length 1.
DecodedCodePoint decodeAt(std::string_view text, std::size_t offset);

// UTF-16 form of a UTF-8 text with, for every UTF-16 unit index (and one past
// the end), the byte offset in the UTF-8 text where its code point starts.
struct Utf16Mapped {
  std::u16string units;
  std::vector<std::size_t> byteOffsetOfUnit;  // size units.size() + 1
  // Byte offset for a UTF-16 index, or npos when it falls inside a surrogate pair.
  std::size_t byteOffset(std::size_t unitIndex) const;
  std::vector<bool> startsCodePoint;  // size units.size() + 1
};

Utf16Mapped toUtf16Mapped(std::string_view text);

}  // namespace kv::detail
