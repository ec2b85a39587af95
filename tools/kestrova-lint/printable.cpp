#include "printable.hpp"

#include <cstdint>

#include "kv/core/text.hpp"

namespace kv::lint_tool {
namespace {

// Two lowercase hex digits after the prefix: 0x1B with "\x" gives "\x1b".
void appendHex(std::string& out, std::string_view prefix, unsigned value) {
  constexpr char digits[] = "0123456789abcdef";
  out += prefix;
  out += digits[(value >> 4) & 0xF];
  out += digits[value & 0xF];
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each branch advances i itself, by one byte or by the decoded code point's length.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c < 0x80) {
      if (c == '\\') {
        out += "\\\\";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        appendHex(out, "\\x", c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const auto cp = kv::text::codePointAt(text, i);
    // Moving on a single byte lets the decoder start again at the next byte; a lone 0xFF becomes
    // "\xff".
    if (!cp.valid) {
      appendHex(out, "\\x", c);
      ++i;
    } else if (cp.value < 0xA0) {  // C1 control characters
      appendHex(out, "\\u00", static_cast<unsigned>(cp.value));
      i += cp.length;
    } else {
      out.append(text.substr(i, cp.length));
      i += cp.length;
    }
  }
  return out;
}

}  // namespace kv::lint_tool
