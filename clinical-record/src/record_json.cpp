/*
 * Converts the clinical record types to and from JSON, and parses raw JSON text. Encoders write
 * each field under its own key and leave out absent optionals. Decoders read the same keys through
 * small combinators (field, optionalField, arrayOf, setOf) that stop at the first failure and add
 * the key or index to the error. Decoded text must be valid UTF-8, integers must fit in int64, and
 * enums and identifiers must parse from their raw text. parse refuses invalid UTF-8, malformed
 * JSON and any key repeated within one object, so decoders only ever see single keys.
 */
#include "kv/clinical-record/record_json.hpp"

#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "character_limits.hpp"
#include "kv/core/expected.hpp"
#include "kv/core/text.hpp"

namespace kv::ClinicalRecordJson {

using json::Decoded;
using json::DecodeError;
using json::Json;

namespace {

// Fails when the value is not an object or has no such key. A key present with null is returned as
// a pointer to that null, so a required field then fails in its own decoder.
Decoded<const Json*> member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  if (it == object.end())
    return std::unexpected(DecodeError{"No value associated with key \"" + std::string(key) + "\"."});
  return &*it;
}

// Missing and null both read as absent.
Decoded<const Json*> optionalMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(DecodeError{"Expected a JSON object."});
  const auto it = object.find(key);
  // Absence is a success holding nullptr. The error case is kept for a value that is not an
  // object.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Prefixes stack when decoding nests: a bad time inside breakGlass reads At key "breakGlass": At
// key "expiresAt": Expected date string to be ISO8601-formatted.
DecodeError atKey(std::string_view key, const DecodeError& error) {
  return DecodeError{"At key \"" + std::string(key) + "\": " + error.message};
}

// Decodes the member `key` with `decode`, naming the key in any error.
template <class Decode>
auto field(const Json& object, std::string_view key, Decode decode) -> decltype(decode(object)) {
  KV_TRY(value, member(object, key));
  auto decoded = decode(**value);
  // Only the decoder's failure gets the At key prefix. A missing key passes on member's message,
  // which already names the key.
  if (!decoded) return std::unexpected(atKey(key, decoded.error()));
  return decoded;
}

// Gives an empty optional for a missing or null key and decodes anything else with decode. T is
// the value type of decode's Decoded result.
template <class Decode>
auto optionalField(const Json& object, std::string_view key, Decode decode)
    -> Decoded<std::optional<typename decltype(decode(object))::value_type>> {
  using T = typename decltype(decode(object))::value_type;
  KV_TRY(value, optionalMember(object, key));
  if (*value == nullptr) return std::optional<T>{};
  auto decoded = decode(**value);
  if (!decoded) return std::unexpected(atKey(key, decoded.error()));
  return std::optional<T>{std::move(*decoded)};
}

// Returns a decoder that reads a JSON array element by element and stops at the first bad one. The
// number of elements decoded so far equals the zero-based index of the failing element, so [ok,
// ok, bad] reports At index 2.
template <class Decode>
auto arrayOf(Decode decode) {
  return [decode](const Json& value) -> Decoded<std::vector<typename decltype(decode(value))::value_type>> {
    if (!value.is_array()) return std::unexpected(DecodeError{"Expected to decode Array but found another type."});
    std::vector<typename decltype(decode(value))::value_type> elements;
    // Reserving for the whole array avoids regrowing the vector while elements are pushed.
    elements.reserve(value.size());
    for (const auto& element : value) {
      auto decoded = decode(element);
      if (!decoded) {
        return std::unexpected(
            DecodeError{"At index " + std::to_string(elements.size()) + ": " + decoded.error().message});
      }
      elements.push_back(std::move(*decoded));
    }
    return elements;
  };
}

// Decodes the value as an array first and then moves the elements into a std::set. Duplicates
// therefore collapse without error and input order is lost: [b, a, b] becomes {a, b}. An element
// error keeps arrayOf's index.
template <class Decode>
auto setOf(Decode decode) {
  return [decode](const Json& value) -> Decoded<std::set<typename decltype(decode(value))::value_type>> {
    KV_TRY(elements, arrayOf(decode)(value));
    return std::set<typename decltype(decode(value))::value_type>(std::make_move_iterator(elements->begin()),
                                                                  std::make_move_iterator(elements->end()));
  };
}

// Refuses non-strings and strings that are not valid UTF-8, and returns a copy of the accepted
// text.
Decoded<std::string> decodeText(const Json& value) {
  if (!value.is_string()) return std::unexpected(DecodeError{"Expected to decode String but found another type."});
  const auto& text = value.get_ref<const std::string&>();
  if (!text::isValidUtf8(text)) return std::unexpected(DecodeError{"The text is not valid UTF-8."});
  return text;
}

// Numbers the JSON library holds as unsigned are checked against the int64 maximum:
// 9223372036854775807 passes and 9223372036854775808 fails with its value in the message. Negative
// integers are read as signed directly, and non-integer numbers such as 1.5 fail as another type.
Decoded<std::int64_t> decodeInt64(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(DecodeError{"Number " + std::to_string(number) + " does not fit in Int64."});
    }
    return static_cast<std::int64_t>(number);
  }
  if (!value.is_number_integer())
    return std::unexpected(DecodeError{"Expected to decode Int64 but found another type."});
  return value.get<std::int64_t>();
}

// The string must first pass decodeText; fromRaw<E> then decides which raw spellings are valid. An
// unknown spelling is quoted in full in the error.
template <class E>
Decoded<E> decodeEnum(const Json& value) {
  KV_TRY(raw, decodeText(value));
  if (auto decoded = fromRaw<E>(*raw)) return *decoded;
  return std::unexpected(DecodeError{"Cannot initialize from invalid raw value \"" + *raw + "\"."});
}

// Wraps identifierFromJson<Tag> as a one-argument callable so it can be handed to field,
// optionalField, arrayOf or setOf.
template <class Tag>
auto identifier() {
  return [](const Json& value) { return identifierFromJson<Tag>(value); };
}

// Does the same for decodeEnum, so each enum decoder can be passed as a value without naming its
// argument.
template <class E>
auto enumeration() {
  return [](const Json& value) { return decodeEnum<E>(value); };
}

Json textArray(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const auto& text : texts) array.push_back(text);
  return array;
}

// Encodes each element with the toJson overload for its type, in the range's iteration order; a
// std::set comes out sorted.
template <class Range>
Json jsonArray(const Range& values) {
  Json array = Json::array();
  for (const auto& value : values) array.push_back(toJson(value));
  return array;
}

}  // namespace

// A UUID is written as an object with an upper-case rawValue member, the same shape uuidFromJson
// reads back.
Json toJson(const UUID& uuid) { return Json{{"rawValue", uuid.uppercased()}}; }

Json toJson(const IdempotencyKey& key) { return Json(key.rawValue()); }

// Timestamps are written as ISO text, which timestampFromJson reads back through
// ClinicalTime::fromIsoText.
Json toJson(ClinicalTimestamp instant) { return Json(ClinicalTime::isoText(instant)); }

Json toJson(const ClinicalBreakGlass& breakGlass) {
  Json object = Json::object();
  object["reason"] = breakGlass.reason;
  object["authorizedAt"] = toJson(breakGlass.authorizedAt);
  object["expiresAt"] = toJson(breakGlass.expiresAt);
  return object;
}

// Roles come out in the set's order as their raw values. breakGlass is left out when absent, and
// accessContextFromJson reads a missing key as absent, so both forms decode alike.
Json toJson(const ClinicalAccessContext& context) {
  Json roles = Json::array();
  for (auto role : context.roles) roles.push_back(std::string(rawValue(role)));
  Json object = Json::object();
  object["tenantID"] = toJson(context.tenantID);
  object["actorID"] = toJson(context.actorID);
  object["organizationID"] = toJson(context.organizationID);
  object["roles"] = std::move(roles);
  object["purpose"] = std::string(rawValue(context.purpose));
  object["patientScope"] = jsonArray(context.patientScope);
  object["encounterScope"] = jsonArray(context.encounterScope);
  object["authenticatedAt"] = toJson(context.authenticatedAt);
  object["expiresAt"] = toJson(context.expiresAt);
  object["deviceID"] = context.deviceID;
  if (context.breakGlass) object["breakGlass"] = toJson(*context.breakGlass);
  return object;
}

Json toJson(const ClinicalAttestation& attestation) {
  Json object = Json::object();
  object["practitionerID"] = toJson(attestation.practitionerID);
  object["role"] = attestation.role;
  object["statement"] = attestation.statement;
  object["attestedAt"] = toJson(attestation.attestedAt);
  return object;
}

Json toJson(const ClinicalProvenance& provenance) {
  Json object = Json::object();
  object["sourceSystem"] = provenance.sourceSystem;
  object["capturedAt"] = toJson(provenance.capturedAt);
  object["method"] = std::string(rawValue(provenance.method));
  object["coverage"] = provenance.coverage;
  object["limitations"] = textArray(provenance.limitations);
  return object;
}

Json toJson(const ClinicalResourcePayload& payload) {
  Json object = Json::object();
  object["kind"] = std::string(rawValue(payload.kind));
  object["text"] = payload.text;
  return object;
}

// encounterID, previousVersion and reason are left out when absent rather than written as null.
// The decoder accepts either form as absent.
Json toJson(const ClinicalResourceVersion& version) {
  Json object = Json::object();
  object["resourceID"] = toJson(version.resourceID());
  object["tenantID"] = toJson(version.tenantID());
  object["patientID"] = toJson(version.patientID());
  if (version.encounterID()) object["encounterID"] = toJson(*version.encounterID());
  object["version"] = version.version();
  if (version.previousVersion()) object["previousVersion"] = *version.previousVersion();
  object["status"] = std::string(rawValue(version.status()));
  object["authorID"] = toJson(version.authorID());
  object["reviewerIDs"] = jsonArray(version.reviewerIDs());
  object["attestations"] = jsonArray(version.attestations());
  object["recordedAt"] = toJson(version.recordedAt());
  if (version.reason()) object["reason"] = *version.reason();
  object["provenance"] = toJson(version.provenance());
  object["payload"] = toJson(version.payload());
  return object;
}

// Expects the object shape written by toJson(UUID), not a bare string. UUID::parse decides which
// spellings, such as lower case, are accepted.
Decoded<UUID> uuidFromJson(const Json& value) {
  KV_TRY(raw, field(value, "rawValue", decodeText));
  if (auto uuid = UUID::parse(*raw)) return *uuid;
  return std::unexpected(DecodeError{"Attempted to decode UUID from invalid UUID string."});
}

// Unlike a UUID, the key is a bare JSON string, matching toJson(IdempotencyKey).
Decoded<IdempotencyKey> idempotencyKeyFromJson(const Json& value) {
  KV_TRY(raw, decodeText(value));
  if (auto key = IdempotencyKey::fromRaw(*raw)) return *key;
  return std::unexpected(DecodeError{"Cannot initialize IdempotencyKey from invalid value."});
}

Decoded<ClinicalTimestamp> timestampFromJson(const Json& value) {
  KV_TRY(raw, decodeText(value));
  if (auto instant = ClinicalTime::fromIsoText(*raw)) return *instant;
  return std::unexpected(DecodeError{"Expected date string to be ISO8601-formatted."});
}

Decoded<ClinicalBreakGlass> breakGlassFromJson(const Json& value) {
  KV_TRY(reason, field(value, "reason", decodeText));
  KV_TRY(authorizedAt, field(value, "authorizedAt", timestampFromJson));
  KV_TRY(expiresAt, field(value, "expiresAt", timestampFromJson));
  return ClinicalBreakGlass{std::move(*reason), *authorizedAt, *expiresAt};
}

// Decodes in the same key order as the encoder and stops at the first error, so a message names
// only the earliest failing key.
Decoded<ClinicalAccessContext> accessContextFromJson(const Json& value) {
  KV_TRY(tenantID, field(value, "tenantID", identifier<identifier_tag::Tenant>()));
  KV_TRY(actorID, field(value, "actorID", identifier<identifier_tag::Practitioner>()));
  KV_TRY(organizationID, field(value, "organizationID", identifier<identifier_tag::Organization>()));
  KV_TRY(roles, field(value, "roles", setOf(enumeration<ClinicalAccessRole>())));
  KV_TRY(purpose, field(value, "purpose", enumeration<ClinicalPurposeOfUse>()));
  KV_TRY(patientScope, field(value, "patientScope", setOf(identifier<identifier_tag::Patient>())));
  KV_TRY(encounterScope, field(value, "encounterScope", setOf(identifier<identifier_tag::Encounter>())));
  KV_TRY(authenticatedAt, field(value, "authenticatedAt", timestampFromJson));
  KV_TRY(expiresAt, field(value, "expiresAt", timestampFromJson));
  KV_TRY(deviceID, field(value, "deviceID", decodeText));
  KV_TRY(breakGlass, optionalField(value, "breakGlass", breakGlassFromJson));
  return ClinicalAccessContext{*tenantID,
                               *actorID,
                               *organizationID,
                               std::move(*roles),
                               *purpose,
                               std::move(*patientScope),
                               std::move(*encounterScope),
                               *authenticatedAt,
                               *expiresAt,
                               std::move(*deviceID),
                               std::move(*breakGlass)};
}

Decoded<ClinicalAttestation> attestationFromJson(const Json& value) {
  KV_TRY(practitionerID, field(value, "practitionerID", identifier<identifier_tag::Practitioner>()));
  KV_TRY(role, field(value, "role", decodeText));
  KV_TRY(statement, field(value, "statement", decodeText));
  KV_TRY(attestedAt, field(value, "attestedAt", timestampFromJson));
  return ClinicalAttestation{*practitionerID, std::move(*role), std::move(*statement), *attestedAt};
}

Decoded<ClinicalProvenance> provenanceFromJson(const Json& value) {
  KV_TRY(sourceSystem, field(value, "sourceSystem", decodeText));
  KV_TRY(capturedAt, field(value, "capturedAt", timestampFromJson));
  KV_TRY(method, field(value, "method", enumeration<ClinicalProvenance::CaptureMethod>()));
  KV_TRY(coverage, field(value, "coverage", decodeText));
  KV_TRY(limitations, field(value, "limitations", arrayOf(decodeText)));
  return ClinicalProvenance{std::move(*sourceSystem), *capturedAt, *method, std::move(*coverage),
                            std::move(*limitations)};
}

Decoded<ClinicalResourcePayload> payloadFromJson(const Json& value) {
  KV_TRY(kind, field(value, "kind", enumeration<ClinicalResourceKind>()));
  KV_TRY(text, field(value, "text", decodeText));
  return ClinicalResourcePayload{*kind, std::move(*text)};
}

// version and previousVersion go through decodeInt64, so any int64 value is accepted here,
// including the largest.
Decoded<ClinicalResourceVersion> resourceVersionFromJson(const Json& value) {
  KV_TRY(resourceID, field(value, "resourceID", identifier<identifier_tag::ClinicalResource>()));
  KV_TRY(tenantID, field(value, "tenantID", identifier<identifier_tag::Tenant>()));
  KV_TRY(patientID, field(value, "patientID", identifier<identifier_tag::Patient>()));
  KV_TRY(encounterID, optionalField(value, "encounterID", identifier<identifier_tag::Encounter>()));
  KV_TRY(number, field(value, "version", decodeInt64));
  KV_TRY(previousVersion, optionalField(value, "previousVersion", decodeInt64));
  KV_TRY(status, field(value, "status", enumeration<ClinicalRecordStatus>()));
  KV_TRY(authorID, field(value, "authorID", identifier<identifier_tag::Practitioner>()));
  KV_TRY(reviewerIDs, field(value, "reviewerIDs", arrayOf(identifier<identifier_tag::Practitioner>())));
  KV_TRY(attestations, field(value, "attestations", arrayOf(attestationFromJson)));
  KV_TRY(recordedAt, field(value, "recordedAt", timestampFromJson));
  // A reason that is present must still be valid UTF-8 text; an empty string is kept as a present,
  // empty reason.
  KV_TRY(reason, optionalField(value, "reason", decodeText));
  KV_TRY(provenance, field(value, "provenance", provenanceFromJson));
  KV_TRY(payload, field(value, "payload", payloadFromJson));
  return ClinicalResourceVersion::unchecked({
      .resourceID = *resourceID,
      .tenantID = *tenantID,
      .patientID = *patientID,
      .encounterID = *encounterID,
      .version = *number,
      .previousVersion = *previousVersion,
      .status = *status,
      .authorID = *authorID,
      .reviewerIDs = std::move(*reviewerIDs),
      .attestations = std::move(*attestations),
      .recordedAt = *recordedAt,
      .reason = std::move(*reason),
      .provenance = std::move(*provenance),
      .payload = std::move(*payload),
  });
}

// Writes compact output with no newlines, and replaces invalid UTF-8 inside strings instead of
// throwing.
std::string text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Checks UTF-8 first, then parses without exceptions while a callback records the keys of each
// open object. The tree is returned only if no object repeated a key.
Decoded<Json> parse(std::string_view text) {
  if (!text::isValidUtf8(text)) return std::unexpected(DecodeError{"The given data is not valid UTF-8."});
  // One set of keys per object being read, innermost last.
  std::vector<std::set<std::string>> openObjects;
  std::optional<std::string> repeated;
  // Keys are compared only within one object: {"a":1,"b":{"a":2}} is accepted because the inner
  // object pushes its own set. Once a repeat is found, later keys are no longer tracked. Every
  // event returns true, so the callback never drops parts of the tree.
  const Json::parser_callback_t noteKeys = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      openObjects.emplace_back();
    } else if (event == Json::parse_event_t::object_end && !openObjects.empty()) {
      openObjects.pop_back();
    } else if (event == Json::parse_event_t::key && !openObjects.empty() && !repeated) {
      auto key = parsed.get<std::string>();
      if (openObjects.back().contains(key)) {
        repeated = std::move(key);
      } else {
        openObjects.back().insert(std::move(key));
      }
    }
    return true;
  };
  // With exceptions turned off, malformed input gives a discarded value instead of throwing, and
  // the check below turns that into an error.
  Json parsed = Json::parse(text, noteKeys, false);
  if (parsed.is_discarded()) return std::unexpected(DecodeError{"The given data was not valid JSON."});
  if (repeated) {
    // Only the first 64 characters of the repeated key go into the message.
    return std::unexpected(DecodeError{"The key \"" + std::string(detail::firstCharacters(*repeated, 64)) +
                                       "\" appears more than once in one object."});
  }
  return parsed;
}

}  // namespace kv::ClinicalRecordJson
