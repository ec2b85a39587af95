#pragma once
// Text from file names on the way to a terminal or a CI log: a name may hold
// a line break followed by "x.swift:1: error: …" and pass for a finding of its
// own, or hold terminal escape sequences.

#include <string>
#include <string_view>

namespace kv::lint_tool {

// The text with every control character escaped: "\n", "\r", "\t", other C0
// controls and DEL as "\xHH", C1 controls as "\u00HH", bytes that are not
// UTF-8 as "\xHH", and the backslash doubled so that an escape cannot be
// written literally. Printable UTF-8 passes unchanged.
[[nodiscard]] std::string printable(std::string_view text);

}  // namespace kv::lint_tool
