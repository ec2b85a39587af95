/*
 * Decodes JSON text and pulls typed fields out of JSON objects, reporting every failure as a
 * DecodeError that names the key and the expected type. parse turns bad input into an error value
 * rather than an exception. Each require helper checks in the same order: that the value is an
 * object, that the key is present, then the value's type. requireObject and requireArray return
 * pointers into the given object, so that object must outlive them and stay unchanged.
 */
#include "kv/core/json.hpp"

namespace kv::json {

namespace {

DecodeError missing(std::string_view key) { return {"No value associated with key \"" + std::string(key) + "\"."}; }

DecodeError mismatch(std::string_view key, std::string_view expected) {
  return {"Expected to decode " + std::string(expected) + " for key \"" + std::string(key) + "\"."};
}

}  // namespace

Decoded<Json> parse(std::string_view text) {
  // The null callback and false argument make bad input yield a discarded value instead of
  // throwing, which is checked next.
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected(DecodeError{"The given data was not valid JSON."});
  return parsed;
}

Decoded<std::string> requireString(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(missing(key));
  if (!it->is_string()) return std::unexpected(mismatch(key, "String"));
  return it->get<std::string>();
}

Decoded<std::optional<std::string>> optionalString(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  // An explicit null counts as absent: {"k": null} and {} both give an empty optional, while {"k":
  // 1} is a type mismatch.
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return std::unexpected(mismatch(key, "String"));
  return std::optional<std::string>{it->get<std::string>()};
}

Decoded<bool> requireBool(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(missing(key));
  if (!it->is_boolean()) return std::unexpected(mismatch(key, "Bool"));
  return it->get<bool>();
}

Decoded<double> requireNumber(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(missing(key));
  // Any number, integer or floating, is accepted and converted to double.
  if (!it->is_number()) return std::unexpected(mismatch(key, "Double"));
  return it->get<double>();
}

Decoded<long long> requireInteger(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(missing(key));
  // Only integer-typed numbers pass, so 3.0 is rejected as not an Int even though its value is
  // whole.
  if (!it->is_number_integer()) return std::unexpected(mismatch(key, "Int"));
  return it->get<long long>();
}

Decoded<const Json*> requireObject(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(missing(key));
  if (!it->is_object()) return std::unexpected(mismatch(key, "Dictionary"));
  // Points at the element inside object; valid only while object lives and is not modified.
  return &*it;
}

Decoded<const Json*> requireArray(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(missing(key));
  if (!it->is_array()) return std::unexpected(mismatch(key, "Array"));
  return &*it;
}

}  // namespace kv::json
