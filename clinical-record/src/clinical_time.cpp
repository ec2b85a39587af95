/*
 * Converts nanosecond timestamps to and from ISO 8601 text in UTC, and to floating-point seconds.
 * Both directions work in whole int64 counts and split seconds from the nanosecond fraction with
 * floor division, so instants before 1970 format and parse correctly. Formatting writes the
 * shortest fraction that keeps every nonzero digit. Parsing accepts only the fixed-width date and
 * time, an optional fraction of one to nine digits, and either Z or ±HH:MM.
 */
#include "kv/clinical-record/clinical_time.hpp"

#include <cstdint>
#include <cstdio>

namespace kv::ClinicalTime {

namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Reads exactly `count` decimal digits at `offset`.
std::optional<int> digitsAt(std::string_view text, std::size_t offset, std::size_t count) {
  if (offset + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = offset; i < offset + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string isoText(ClinicalTimestamp instant) {
  // Whole-count arithmetic: converting the earliest instants to days or
  // seconds as durations would overflow.
  const std::int64_t nanos = instant.time_since_epoch().count();
  std::int64_t seconds = nanos / kNanosPerSecond;
  std::int64_t fraction = nanos % kNanosPerSecond;
  // Floor division: nanos −1 gives seconds −1 and fraction 999999999, which formats as
  // 1969-12-31T23:59:59.999999999Z.
  if (fraction < 0) {
    fraction += kNanosPerSecond;
    --seconds;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t secondOfDay = seconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                static_cast<int>(secondOfDay % 60));
  std::string text = buffer;
  if (fraction != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%09lld", static_cast<long long>(fraction));
    std::string_view written = digits;
    while (written.back() == '0') written.remove_suffix(1);
    text += written;
  }
  text += 'Z';
  return text;
}

std::optional<ClinicalTimestamp> fromIsoText(std::string_view text) {
  const auto year = digitsAt(text, 0, 4);
  const auto month = digitsAt(text, 5, 2);
  const auto day = digitsAt(text, 8, 2);
  const auto hour = digitsAt(text, 11, 2);
  const auto minute = digitsAt(text, 14, 2);
  const auto second = digitsAt(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Reaching here means the seconds field at offset 17 was read, so the text has at least 19 bytes
  // and these indexes are in range.
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok()) return std::nullopt;

  std::size_t offset = 19;
  std::int64_t fraction = 0;
  if (offset < text.size() && text[offset] == '.') {
    ++offset;
    std::size_t digits = 0;
    while (offset < text.size() && text[offset] >= '0' && text[offset] <= '9') {
      if (++digits > 9) return std::nullopt;
      fraction = fraction * 10 + (text[offset] - '0');
      ++offset;
    }
    if (digits == 0) return std::nullopt;
    // Pads to nanoseconds, so .5 becomes 500000000. More than nine digits is refused above, not
    // rounded.
    for (; digits < 9; ++digits) fraction *= 10;
  }

  std::int64_t zoneSeconds = 0;
  const std::string_view zone = text.substr(offset);
  // Text with no zone at all leaves an empty zone, which fails the six-byte check.
  if (zone != "Z") {
    const auto zoneHours = digitsAt(zone, 1, 2);
    const auto zoneMinutes = digitsAt(zone, 4, 2);
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !zoneHours || !zoneMinutes ||
        *zoneHours > 23 || *zoneMinutes > 59) {
      return std::nullopt;
    }
    // This is subtracted below, so 10:00+02:00 becomes 08:00Z.
    zoneSeconds = (*zoneHours * 3600 + *zoneMinutes * 60) * (zone[0] == '+' ? 1 : -1);
  }

  // Seconds fit easily for four-digit years; the nanosecond count may not.
  const std::int64_t seconds = std::int64_t{std::chrono::sys_days{date}.time_since_epoch().count()} * 86400 +
                               *hour * 3600 + *minute * 60 + *second - zoneSeconds;
  // Borrowing a second keeps the product in range for the earliest instants.
  std::int64_t wholeSeconds = seconds;
  // For seconds −1 and fraction 500000000 this gives 0 and −500000000, which is the same −0.5 s.
  if (wholeSeconds < 0 && fraction > 0) {
    ++wholeSeconds;
    fraction -= kNanosPerSecond;
  }
  std::int64_t nanos = 0;
  // Instants whose nanosecond count exceeds int64 are refused rather than wrapped.
  if (__builtin_mul_overflow(wholeSeconds, kNanosPerSecond, &nanos) ||
      __builtin_add_overflow(nanos, fraction, &nanos)) {
    return std::nullopt;
  }
  return ClinicalTimestamp{nanoseconds{nanos}};
}

double secondsSince1970(ClinicalTimestamp instant) {
  return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

}  // namespace kv::ClinicalTime
