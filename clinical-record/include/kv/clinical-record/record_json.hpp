#pragma once
// JSON forms of the clinical record types: keys equal to the field names, in
// field order; enumerations as their raw texts; identifiers as
// {"rawValue": "<UPPER-CASE UUID>"}; an idempotency key as a bare string;
// instants as ISO 8601 text in UTC; absent optionals left out.
//
// Decoding restores values as they are, without the constructors' checks
// (except an idempotency key, which is validated as when it is made), ignores
// unknown keys and never throws: a missing key, a wrong type, a malformed UUID
// or instant, an unknown raw text or text that is not valid UTF-8 is a
// DecodeError naming the key.

#include <string>
#include <string_view>

#include "kv/clinical-record/access_context.hpp"
#include "kv/clinical-record/identifiers.hpp"
#include "kv/clinical-record/resource_version.hpp"
#include "kv/core/json.hpp"

namespace kv::ClinicalRecordJson {

json::Json toJson(const UUID& uuid);  // {"rawValue": "..."}
json::Json toJson(const IdempotencyKey& key);
json::Json toJson(ClinicalTimestamp instant);
json::Json toJson(const ClinicalBreakGlass& breakGlass);
json::Json toJson(const ClinicalAccessContext& context);
json::Json toJson(const ClinicalAttestation& attestation);
json::Json toJson(const ClinicalProvenance& provenance);
json::Json toJson(const ClinicalResourcePayload& payload);
json::Json toJson(const ClinicalResourceVersion& version);

template <class Tag>
json::Json toJson(const ClinicalRecordIdentifier<Tag>& id) {
  return toJson(id.rawValue);
}

[[nodiscard]] json::Decoded<UUID> uuidFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<IdempotencyKey> idempotencyKeyFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<ClinicalTimestamp> timestampFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<ClinicalBreakGlass> breakGlassFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<ClinicalAccessContext> accessContextFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<ClinicalAttestation> attestationFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<ClinicalProvenance> provenanceFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<ClinicalResourcePayload> payloadFromJson(const json::Json& value);
[[nodiscard]] json::Decoded<ClinicalResourceVersion> resourceVersionFromJson(const json::Json& value);

template <class Tag>
[[nodiscard]] json::Decoded<ClinicalRecordIdentifier<Tag>> identifierFromJson(const json::Json& value) {
  auto uuid = uuidFromJson(value);
  if (!uuid) return std::unexpected(uuid.error());
  return ClinicalRecordIdentifier<Tag>(*uuid);
}

// Compact text. Bytes that are not valid UTF-8 are written as U+FFFD instead of
// making the serialiser throw.
std::string text(const json::Json& value);

// Parses text, refusing an object that repeats a key: a stored record must not
// read differently depending on which of two values a reader keeps.
[[nodiscard]] json::Decoded<json::Json> parse(std::string_view text);

}  // namespace kv::ClinicalRecordJson
