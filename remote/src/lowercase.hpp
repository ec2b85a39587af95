#pragma once
// Header names, hosts and query keys are almost always ASCII; those are
// lower-cased byte by byte and anything else goes through the full Unicode
// mapping, so the result is the same either way.

#include <string>
#include <string_view>

#include "kv/core/text.hpp"

namespace kv::remote_detail {

inline std::string lowercased(std::string_view input) {
  std::string result(input);
  for (char& c : result) {
    if (static_cast<unsigned char>(c) >= 0x80) return text::lowercased(input);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace kv::remote_detail
