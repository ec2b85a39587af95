#pragma once
// Hides known secrets in text meant for display.

#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Redactor {
  std::vector<std::string> secrets;

  // Each secret of 8 characters or more, in list order, is replaced at every
  // literal occurrence by "••••"; shorter ones are left alone.
  std::string scrub(std::string_view text) const;

  bool operator==(const Redactor&) const = default;
};

namespace KVLog {
// The line with the redactor's secrets hidden; nothing is written anywhere.
std::string line(std::string_view text, const Redactor& redactor);
}  // namespace KVLog

}  // namespace kv
