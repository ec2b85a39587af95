/*
 * Tests the JSON encoding of clinical record values: identifiers, idempotency keys, instants as
 * ISO text, access contexts, attestations, provenance, payloads and whole resource versions.
 * toJson builds a JSON value, text writes it as a string, and parse reads text back with extra
 * checks. Each typed fromJson decoder returns an expected holding either the value or an error
 * whose message names the faulty key. The tests check exact round trips, accepted and refused
 * text, omitted optional keys, and that decoding restores stored values without rerunning the
 * constructors' validation.
 */
#include "kv/clinical-record/record_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "record_fixtures.hpp"

namespace kv {
namespace {

namespace J = ClinicalRecordJson;
using fixtures::at;
using json::Json;

// Fills every optional field so a round trip covers them: a previous version, two reviewers, two
// attestations, a reason with quotes, a pipe and a backslash, and an instant with nine fractional
// digits.
ClinicalResourceVersion fullVersion(const fixtures::World& world) {
  auto fields = world.draftFields();
  fields.version = 3;
  fields.previousVersion = 2;
  fields.status = ClinicalRecordStatus::amended;
  fields.reviewerIDs = {PractitionerID(), world.author};
  fields.attestations = {world.attestation(), world.attestation()};
  fields.reason = "  valor \"errado\" | \\ ";
  fields.recordedAt = ClinicalTimestamp{std::chrono::nanoseconds{1'765'000'000'123'456'789}};
  return *ClinicalResourceVersion::make(std::move(fields));
}

// Through text as well as through the JSON value, so the serialiser takes part.
template <class T, class Decode>
void expectRoundTrip(const T& value, Decode decode) {
  const Json encoded = J::toJson(value);
  EXPECT_EQ(decode(encoded), value) << encoded.dump();
  // The text form goes through the stricter parse, which must accept whatever text produced and
  // decode to the same value.
  const auto reparsed = J::parse(J::text(encoded));
  ASSERT_TRUE(reparsed.has_value()) << reparsed.error().message;
  EXPECT_EQ(decode(*reparsed), value) << encoded.dump();
}

// Instants print up to nine fractional digits with trailing zeros dropped, so 1.5 seconds prints
// as .5 and a whole second prints no fraction. One nanosecond before 1970 prints as
// 23:59:59.999999999 of the day before. min and max bound a signed 64-bit nanosecond count,
// spanning 1677 to 2262.
TEST(ClinicalTime, IsoTextReadsBackEveryInstantExactly) {
  using std::chrono::nanoseconds;
  struct Case {
    ClinicalTimestamp instant;
    const char* text;
  };
  const Case cases[] = {
      {ClinicalTimestamp{}, "1970-01-01T00:00:00Z"},
      {ClinicalTimestamp{nanoseconds{1'500'000'000}}, "1970-01-01T00:00:01.5Z"},
      {ClinicalTimestamp{nanoseconds{-1}}, "1969-12-31T23:59:59.999999999Z"},
      {at(0), "2025-12-06T05:46:40Z"},
      {ClinicalTimestamp{nanoseconds{951'782'400'000'000'001}}, "2000-02-29T00:00:00.000000001Z"},
      {ClinicalTimestamp::min(), "1677-09-21T00:12:43.145224192Z"},
      {ClinicalTimestamp::max(), "2262-04-11T23:47:16.854775807Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClinicalTime::isoText(c.instant), c.text);
    EXPECT_EQ(ClinicalTime::fromIsoText(c.text), c.instant) << c.text;
  }
  // Offsets are applied on reading: 02:46:40 at -03:00 is 05:46:40Z, the same as at(0).
  EXPECT_EQ(ClinicalTime::fromIsoText("2025-12-06T02:46:40-03:00"), at(0));
  EXPECT_EQ(ClinicalTime::fromIsoText("2025-12-06T05:46:40.000Z"), at(0));
  EXPECT_DOUBLE_EQ(ClinicalTime::secondsSince1970(at(0)), 1'765'000'000.0);
}

// Refused: a date alone, a missing or lower-case T, a missing Z or offset, out-of-range fields
// (month 13, 29 February in 2025, hour 24, minute or second 60), an empty or ten-digit fraction,
// an offset without a colon or of 24 hours, trailing text, a sign before the year, non-ASCII
// digits, and instants one nanosecond beyond min and max.
TEST(ClinicalTime, RefusesMalformedAndUnrepresentableInstants) {
  for (const char* text : {
           "",
           "2025-12-06",
           "2025-12-06T05:46:40",
           "2025-12-06 05:46:40Z",
           "2025-12-06t05:46:40Z",
           "2025-13-06T05:46:40Z",
           "2025-02-29T05:46:40Z",
           "2025-12-06T24:00:00Z",
           "2025-12-06T05:60:00Z",
           "2025-12-06T05:46:60Z",
           "2025-12-06T05:46:40.Z",
           "2025-12-06T05:46:40.1234567891Z",
           "2025-12-06T05:46:40+0300",
           "2025-12-06T05:46:40+24:00",
           "2025-12-06T05:46:40ZZ",
           "+2025-12-06T05:46:40Z",
           "9999-12-31T23:59:59Z",
           "1677-09-21T00:12:43.145224191Z",
           "2262-04-11T23:47:16.854775808Z",
           "２025-12-06T05:46:40Z",
       }) {
    EXPECT_FALSE(ClinicalTime::fromIsoText(text).has_value()) << text;
  }
}

// Identifiers encode as an object with an upper-case rawValue. Decoding accepts any case and
// ignores extra members, but needs an object holding a rawValue string in hyphenated form.
TEST(ClinicalRecordJson, IdentifiersAreUpperCaseObjectsReadInAnyCase) {
  const PatientID patient(fixtures::uuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
  EXPECT_EQ(J::toJson(patient), Json::parse(R"({"rawValue":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})"));
  for (const char* text : {R"({"rawValue":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})",
                           R"({"rawValue":"E621e1f8-C36C-495a-93fc-0C247A3E6E5F","extra":1})"}) {
    EXPECT_EQ(J::identifierFromJson<identifier_tag::Patient>(Json::parse(text)), patient) << text;
  }
  for (const char* text :
       {R"({"rawValue":"e621e1f8c36c495a93fc0c247a3e6e5f"})", R"({"rawValue":"nope"})", R"({"rawValue":42})",
        R"({"rawValue":null})", R"({"raw":"x"})", R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")", R"([])"}) {
    const auto decoded = J::identifierFromJson<identifier_tag::Patient>(Json::parse(text));
    EXPECT_FALSE(decoded.has_value()) << text;
  }
}

// Idempotency keys are bare JSON strings. Decoding trims surrounding whitespace, then refuses
// inner spaces, empty text, non-ASCII text, non-strings and a 129-character key.
TEST(ClinicalRecordJson, KeysAreBareStringsValidatedOnDecoding) {
  EXPECT_EQ(J::toJson(*IdempotencyKey::fromRaw("Order-42")), Json("Order-42"));
  EXPECT_EQ(J::idempotencyKeyFromJson(Json("  Order-42\n")), *IdempotencyKey::fromRaw("Order-42"));
  for (const Json& value : {Json("order 42"), Json(""), Json("ação"), Json(42), Json::object(), Json(nullptr),
                            Json(std::string(129, 'k'))}) {
    EXPECT_FALSE(J::idempotencyKeyFromJson(value).has_value()) << value.dump();
  }
}

// Contexts round-trip plain and then with break-glass, other roles and purpose, an empty encounter
// scope and a two-member patient scope, so empty sets, larger sets and a present optional are all
// encoded.
TEST(ClinicalRecordJson, EveryValueRoundTrips) {
  const fixtures::World world;
  auto context = world.context();
  expectRoundTrip(context, J::accessContextFromJson);
  context.breakGlass = *ClinicalBreakGlass::make("PCR na sala vermelha", at(5), at(900));
  context.roles = {ClinicalAccessRole::nurse, ClinicalAccessRole::recordsAuditor};
  context.purpose = ClinicalPurposeOfUse::emergency;
  context.encounterScope.clear();
  context.patientScope.insert(PatientID());
  expectRoundTrip(context, J::accessContextFromJson);
  expectRoundTrip(*context.breakGlass, J::breakGlassFromJson);
  expectRoundTrip(world.attestation(), J::attestationFromJson);
  expectRoundTrip(world.draftFields().provenance, J::provenanceFromJson);
  expectRoundTrip(world.draftFields().payload, J::payloadFromJson);
  expectRoundTrip(world.draft(), J::resourceVersionFromJson);
  expectRoundTrip(fullVersion(world), J::resourceVersionFromJson);
  auto extremes = world.draftFields();
  extremes.encounterID = std::nullopt;
  // Extreme instants and text holding a NUL, an emoji and a combining accent must survive
  // unchanged; sizeof minus one keeps the inner NUL but drops the array's terminator.
  extremes.recordedAt = ClinicalTimestamp::max();
  extremes.provenance.capturedAt = ClinicalTimestamp::min();
  constexpr char withNul[] = "nulo\0meio 🙂 a\u0301";
  extremes.payload.text = std::string(withNul, sizeof withNul - 1);
  expectRoundTrip(*ClinicalResourceVersion::make(extremes), J::resourceVersionFromJson);
}

// Absent optionals are left out rather than written as null, and the remaining keys come out in
// the fixed order listed below.
TEST(ClinicalRecordJson, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
  const fixtures::World world;
  auto fields = world.draftFields();
  fields.encounterID = std::nullopt;
  const auto version = *ClinicalResourceVersion::make(fields);
  Json encoded = J::toJson(version);
  for (const char* key : {"encounterID", "previousVersion", "reason"}) EXPECT_FALSE(encoded.contains(key)) << key;
  EXPECT_FALSE(J::toJson(world.context()).contains("breakGlass"));

  std::vector<std::string> keys;
  for (const auto& [key, value] : encoded.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"resourceID", "tenantID", "patientID", "version", "status", "authorID",
                                            "reviewerIDs", "attestations", "recordedAt", "provenance", "payload"}));

  // An explicit null reads the same as a missing key.
  for (const char* key : {"encounterID", "previousVersion", "reason"}) encoded[key] = nullptr;
  EXPECT_EQ(J::resourceVersionFromJson(encoded), version);
  Json context = J::toJson(world.context());
  context["breakGlass"] = nullptr;
  EXPECT_EQ(J::accessContextFromJson(context), world.context());
}

// Decoders restore values as stored: version 0, signed with no attestation, empty roles, a blank
// device and a zero-length break-glass window all decode, though make refuses at least the first
// two.
TEST(ClinicalRecordJson, DecodingRestoresValuesWithoutTheConstructorsChecks) {
  const fixtures::World world;
  Json version = J::toJson(world.draft());
  version["version"] = 0;
  version["status"] = "signed";
  const auto decoded = J::resourceVersionFromJson(version);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->version(), 0);
  EXPECT_TRUE(decoded->attestations().empty());

  Json context = J::toJson(world.context());
  context["roles"] = Json::array();
  context["deviceID"] = "   ";
  context["breakGlass"] = {
      {"reason", "curta"}, {"authorizedAt", "2025-12-06T05:46:40Z"}, {"expiresAt", "2025-12-06T05:46:40Z"}};
  const auto restored = J::accessContextFromJson(context);
  ASSERT_TRUE(restored.has_value());
  EXPECT_TRUE(restored->roles.empty());
  EXPECT_EQ(restored->breakGlass->reason, "curta");
}

// Each case damages one part of a valid full version, and the error message must contain the
// quoted key, the array index or the named problem; version 18446744073709551615 is refused
// because it exceeds int64.
TEST(ClinicalRecordJson, MalformedVersionsGiveAnErrorNamingTheKey) {
  const fixtures::World world;
  const auto version = fullVersion(world);
  const Json valid = J::toJson(version);
  struct Case {
    const char* name;
    void (*change)(Json&);
    const char* mentions;
  };
  const Case cases[] = {
      {"missing resourceID", [](Json& v) { v.erase("resourceID"); }, "\"resourceID\""},
      {"missing payload", [](Json& v) { v.erase("payload"); }, "\"payload\""},
      {"missing nested text", [](Json& v) { v["payload"].erase("text"); }, "\"text\""},
      {"missing limitations", [](Json& v) { v["provenance"].erase("limitations"); }, "\"limitations\""},
      {"malformed tenant", [](Json& v) { v["tenantID"]["rawValue"] = "E621E1F8-C36C-495A-93FC"; }, "\"tenantID\""},
      {"tenant as text", [](Json& v) { v["tenantID"] = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"; }, "\"tenantID\""},
      {"version as text", [](Json& v) { v["version"] = "3"; }, "\"version\""},
      {"version as fraction", [](Json& v) { v["version"] = 2.5; }, "\"version\""},
      {"version too large", [](Json& v) { v["version"] = 18446744073709551615ULL; }, "\"version\""},
      {"unknown status", [](Json& v) { v["status"] = "final"; }, "\"status\""},
      {"status as number", [](Json& v) { v["status"] = 2; }, "\"status\""},
      {"reviewers as object", [](Json& v) { v["reviewerIDs"] = Json::object(); }, "\"reviewerIDs\""},
      {"bad reviewer", [](Json& v) { v["reviewerIDs"][1] = Json::object(); }, "index 1"},
      {"bad attestation instant", [](Json& v) { v["attestations"][0]["attestedAt"] = 1765000000; }, "\"attestedAt\""},
      {"reason as number", [](Json& v) { v["reason"] = 7; }, "\"reason\""},
      {"invalid UTF-8 text", [](Json& v) { v["payload"]["text"] = "a\xC3"; }, "UTF-8"},
      {"unknown method", [](Json& v) { v["provenance"]["method"] = "fax"; }, "\"method\""},
      {"not an object", [](Json& v) { v = Json::array(); }, "object"},
  };
  for (const auto& c : cases) {
    Json broken = valid;
    c.change(broken);
    const auto decoded = J::resourceVersionFromJson(broken);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_NE(decoded.error().message.find(c.mentions), std::string::npos) << c.name << ": " << decoded.error().message;
  }
  Json extra = valid;
  extra["comentario"] = "ignorado";
  EXPECT_EQ(J::resourceVersionFromJson(extra), version);  // unknown keys are ignored
}

// Removing any required context key is refused with that key named. Well-typed but unknown content
// is refused too: an unknown role or purpose, a malformed identifier, an unreadable instant, a
// break-glass object without its instants, or a break-glass that is not an object.
TEST(ClinicalRecordJson, MalformedContextsGiveAnError) {
  const fixtures::World world;
  const Json valid = J::toJson(world.context());
  for (const char* key : {"tenantID", "actorID", "organizationID", "roles", "purpose", "patientScope", "encounterScope",
                          "authenticatedAt", "expiresAt", "deviceID"}) {
    Json broken = valid;
    broken.erase(key);
    const auto decoded = J::accessContextFromJson(broken);
    ASSERT_FALSE(decoded.has_value()) << key;
    EXPECT_NE(decoded.error().message.find(key), std::string::npos) << decoded.error().message;
  }
  // The unary plus turns each capture-less lambda into a plain function pointer, so the braced
  // list has one element type.
  for (auto change : {+[](Json& v) {
                        v["roles"] = {"physician", "surgeon"};
                      },
                      +[](Json& v) { v["purpose"] = "research"; },
                      +[](Json& v) {
                        v["patientScope"] = {{{"rawValue", "zz"}}};
                      },
                      +[](Json& v) { v["expiresAt"] = "amanhã"; },
                      +[](Json& v) {
                        v["breakGlass"] = {{"reason", "PCR na sala vermelha"}};
                      },
                      +[](Json& v) { v["breakGlass"] = "sim"; }}) {
    Json broken = valid;
    change(broken);
    EXPECT_FALSE(J::accessContextFromJson(broken).has_value()) << broken.dump();
  }
}

// parse rejects a key repeated within one object at any depth, an empty key included, while the
// same key in different objects is fine; invalid UTF-8 and malformed or empty text get their own
// messages.
TEST(ClinicalRecordJson, ParseRefusesRepeatedKeysAndInvalidText) {
  struct Case {
    std::string text;
    const char* mentions;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})", ""},
      {R"({"a":1,"a":1})", "\"a\" appears more than once"},
      {R"({"x":{"kind":"note","kind":"observation"}})", "\"kind\""},
      {R"([{"a":1},{"b":2,"b":3}])", "\"b\""},
      {R"({"":1,"":2})", "\"\""},
      {"{\"text\":\"a\xFF\"}", "UTF-8"},
      {R"({"a":)", "not valid JSON"},
      {"", "not valid JSON"},
  };
  for (const auto& c : cases) {
    const auto parsed = J::parse(c.text);
    // An empty expectation marks text that must parse.
    if (std::string_view(c.mentions).empty()) {
      EXPECT_TRUE(parsed.has_value()) << c.text;
      continue;
    }
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_NE(parsed.error().message.find(c.mentions), std::string::npos) << parsed.error().message;
  }
}

// text replaces the invalid byte with U+FFFD, whereas parse refuses such bytes.
TEST(ClinicalRecordJson, InvalidUtf8IsReplacedWhenWrittenAsText) {
  const Json value = {{"text", "a\xC3"}};
  EXPECT_EQ(J::text(value), "{\"text\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace kv
