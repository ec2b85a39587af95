#pragma once
// Cutting texts to a number of characters (grapheme clusters) without asking
// ICU when the byte length already proves the text short enough.

#include <cstddef>
#include <string_view>

#include "kv/core/text.hpp"

namespace kv::detail {

// A text has at least one byte per character, so one no longer in bytes than
// the limit is within it.
inline std::string_view firstCharacters(std::string_view text, std::size_t limit) {
  return text.size() <= limit ? text : text::graphemePrefix(text, limit);
}

}  // namespace kv::detail
