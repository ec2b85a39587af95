#pragma once
// The command-line options answered without opening the window: --help and
// --version, in Portuguese, on standard output.

#include <optional>

namespace kv {

// The exit status when an option was answered; none when the window should open.
[[nodiscard]] std::optional<int> responderOpcoes(int argc, char* argv[]);

}  // namespace kv
