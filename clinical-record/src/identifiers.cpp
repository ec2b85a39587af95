/*
 * Parses and formats UUIDs as 36-character text in 8-4-4-4-12 hex groups, and validates
 * idempotency keys. A random UUID is made by passing the core helper's lower-case text back
 * through parse.
 */
#include "kv/clinical-record/identifiers.hpp"

#include "kv/core/text.hpp"
#include "kv/core/uuid.hpp"

namespace kv {

namespace {

constexpr std::size_t kUuidTextLength = 36;
constexpr std::size_t kMaximumKeyLength = 128;

constexpr bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes the high nibble first and puts a hyphen before bytes 4, 6, 8 and 10. digits must hold
// sixteen characters.
std::string format(const UUID& uuid, const char* digits) {
  std::string text;
  text.reserve(kUuidTextLength);
  for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(digits[uuid.bytes[i] >> 4]);
    text.push_back(digits[uuid.bytes[i] & 0x0F]);
  }
  return text;
}

bool isKeyCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ':' || c == '.';
}

}  // namespace

UUID UUID::random() {
  // The core helper is the one random source for UUIDs; its text always parses.
  return *parse(uuid::randomLower());
}

std::optional<UUID> UUID::parse(std::string_view text) {
  // Only 36-byte text gets past this check, and with the four hyphens fixed that leaves exactly 32
  // nibbles for the 16 bytes.
  if (text.size() != kUuidTextLength) return std::nullopt;
  UUID uuid;
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHyphenPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = hexValue(text[i]);
    if (value < 0) return std::nullopt;
    auto& byte = uuid.bytes[nibble / 2];
    // An even nibble overwrites the byte with its high half and an odd one adds the low half: "ab"
    // gives 0xA0, then 0xAB.
    byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
    ++nibble;
  }
  return uuid;
}

std::string UUID::lowercased() const { return format(*this, "0123456789abcdef"); }

std::string UUID::uppercased() const { return format(*this, "0123456789ABCDEF"); }

std::optional<IdempotencyKey> IdempotencyKey::fromRaw(std::string_view text) {
  const std::string_view trimmed = text::trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  // Every allowed character is one ASCII byte and one character, so checking
  // the bytes is checking the characters, and the byte count is their count.
  for (char c : trimmed) {
    if (!isKeyCharacter(c)) return std::nullopt;
  }
  // The limit is applied after trimming, so surrounding whitespace does not count toward the 128,
  // and " a " and "a" make the same key.
  if (trimmed.size() > kMaximumKeyLength) return std::nullopt;
  return IdempotencyKey(std::string(trimmed));
}

}  // namespace kv
