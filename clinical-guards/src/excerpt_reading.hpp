#pragma once
// The first reading, shared by the issuer and the findings that explain it.

#include <string>
#include <string_view>

namespace kv::excerpt_reading {

// The de-identified, masked and trimmed text: what an excerpt carries.
std::string firstReading(std::string_view text);

}  // namespace kv::excerpt_reading
