#pragma once
// Decoding helpers for the JSON forms: a missing key, a wrong type or an
// unknown enumeration text becomes an error value, never an exception that
// escapes the module.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "kv/core/enum.hpp"

namespace kv::json {

using Json = nlohmann::ordered_json;

struct DecodeError {
  std::string message;
  bool operator==(const DecodeError&) const = default;
};

template <class T>
using Decoded = std::expected<T, DecodeError>;

// Parses text; a syntax error is a DecodeError.
[[nodiscard]] Decoded<Json> parse(std::string_view text);

[[nodiscard]] Decoded<std::string> requireString(const Json& object, std::string_view key);
[[nodiscard]] Decoded<std::optional<std::string>> optionalString(const Json& object, std::string_view key);
[[nodiscard]] Decoded<bool> requireBool(const Json& object, std::string_view key);
[[nodiscard]] Decoded<double> requireNumber(const Json& object, std::string_view key);
[[nodiscard]] Decoded<long long> requireInteger(const Json& object, std::string_view key);
[[nodiscard]] Decoded<const Json*> requireObject(const Json& object, std::string_view key);
[[nodiscard]] Decoded<const Json*> requireArray(const Json& object, std::string_view key);

template <class E>
[[nodiscard]] Decoded<E> requireEnum(const Json& object, std::string_view key) {
  auto raw = requireString(object, key);
  if (!raw) return std::unexpected(raw.error());
  if (auto value = fromRaw<E>(*raw)) return *value;
  return std::unexpected(
      DecodeError{"Cannot initialize from invalid raw value \"" + *raw + "\" for key \"" + std::string(key) + "\"."});
}

}  // namespace kv::json
