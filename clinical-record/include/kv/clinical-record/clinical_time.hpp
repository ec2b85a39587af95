#pragma once
// Instants of the clinical record: nanoseconds since 1970-01-01 00:00 UTC, the
// resolution of the system clock. Their JSON form is ISO 8601 text in UTC with
// as many fraction digits as needed, so every instant reads back exactly.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

using ClinicalTimestamp = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

namespace ClinicalTime {

// "2025-12-12T22:41:52Z", "2025-12-12T22:41:52.5Z", "1677-09-21T00:12:43.145224192Z".
std::string isoText(ClinicalTimestamp instant);

// Reads YYYY-MM-DDTHH:MM:SS, an optional fraction of 1 to 9 digits, and "Z" or
// an offset ±HH:MM. No value for any other text, an impossible date or time,
// or an instant the timestamp type cannot hold.
std::optional<ClinicalTimestamp> fromIsoText(std::string_view text);

// Seconds since 1970 as the audit trail records them.
double secondsSince1970(ClinicalTimestamp instant);

}  // namespace ClinicalTime

}  // namespace kv
