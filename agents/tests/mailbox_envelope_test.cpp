/*
 * Tests for MailboxEnvelope, a six-field message stamped with a SHA-256 checksum. make hashes the
 * fields joined by the 0x1E record separator. intact recomputes that digest and compares it with
 * the stored lowercase hex text. The JSON helpers write keys in a fixed order and report decode
 * problems as error values with fixed messages. Invalid UTF-8 is replaced on encoding, so it
 * survives as different text.
 */
#include "kv/agents/mailbox_envelope.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

using json::Json;

MailboxEnvelope sample() {
  return MailboxEnvelope::make("env-1", "cursor", "copilot", "Revise o plano.\nSem CLI.", "2026-12-12T10:00:00Z",
                               "pendente");
}

TEST(MailboxEnvelope, ChecksumCoversTheSixFieldsJoinedByRecordSeparators) {
  const auto envelope = sample();
  // sha256("env-1␞cursor␞copilot␞Revise o plano.\nSem CLI.␞2026-12-12T10:00:00Z␞pendente")
  EXPECT_EQ(envelope.sha256, "8b6c6665d73c38420408881fd56b15d41b5690c228d138f31a85c276dad6691e");
  EXPECT_TRUE(envelope.intact());
}

TEST(MailboxEnvelope, AnyEditedFieldBreaksIt) {
  for (auto field : {&MailboxEnvelope::id, &MailboxEnvelope::from, &MailboxEnvelope::to, &MailboxEnvelope::prompt,
                     &MailboxEnvelope::createdAt, &MailboxEnvelope::status, &MailboxEnvelope::sha256}) {
    auto envelope = sample();
    // Appending one character to any field, the stored checksum included, must make intact fail.
    envelope.*field += "!";
    EXPECT_FALSE(envelope.intact()) << envelope.*field;
  }
  auto upper = sample();
  // The same digest written in uppercase hex still fails, so intact compares the hex text byte for
  // byte, not its numeric value.
  upper.sha256 = "8B6C6665D73C38420408881FD56B15D41B5690C228D138F31A85C276DAD6691E";
  EXPECT_FALSE(upper.intact());
}

TEST(MailboxEnvelope, MovingASeparatorBetweenAdjacentFieldsKeepsTheChecksum) {
  // Fields are joined with 0x1E without escaping. So "de\x1Ex" plus "para" and "de" plus
  // "x\x1Epara" both join to the same bytes, de 0x1E x 0x1E para, and hash alike even though the
  // envelopes differ.
  const auto a = MailboxEnvelope::make("id",
                                       "de\x1E"
                                       "x",
                                       "para", "p", "t", "s");
  const auto b = MailboxEnvelope::make("id", "de",
                                       "x\x1E"
                                       "para",
                                       "p", "t", "s");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.sha256, b.sha256);
  // So an envelope whose fields were re-split that way still reads as intact.
  auto moved = a;
  moved.from = "de";
  moved.to =
      "x\x1E"
      "para";
  EXPECT_TRUE(moved.intact());
}

TEST(MailboxEnvelope, JsonRoundTripInFieldOrder) {
  for (const auto& envelope :
       {sample(), MailboxEnvelope::make("", "", "", "", "", ""),
        MailboxEnvelope::make("e", "a", "b", std::string("aspas \" barra \\ nulo \0 fim", 25), "t", "ok")}) {
    const std::string text = toJsonText(envelope);
    const auto decoded = mailboxEnvelopeFromJsonText(text);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(*decoded, envelope);
    EXPECT_TRUE(decoded->intact());
  }
  const Json encoded = toJson(sample());
  std::string keys;
  // In the JSON, sha256 comes before status, unlike the parameter order of make.
  for (const auto& [key, value] : encoded.items()) keys += key + " ";
  EXPECT_EQ(keys, "id from to prompt createdAt sha256 status ");
}

TEST(MailboxEnvelope, DecodingErrorsAreValues) {
  const Json full = toJson(sample());
  // Removing each key in turn must name exactly that key in the error message.
  for (const auto& [key, value] : full.items()) {
    Json missing = full;
    missing.erase(key);
    const auto decoded = mailboxEnvelopeFromJson(missing);
    ASSERT_FALSE(decoded.has_value()) << key;
    EXPECT_EQ(decoded.error().message, "No value associated with key \"" + key + "\".");
  }
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"id":1,"from":"a","to":"b","prompt":"p","createdAt":"t","sha256":"h","status":"s"})",
       "Expected to decode String for key \"id\"."},
      {R"({"id":"i","from":"a","to":"b","prompt":null,"createdAt":"t","sha256":"h","status":"s"})",
       "Expected to decode String for key \"prompt\"."},
      {"[1,2]", "Expected a JSON object."},
      {"{\"id\":", "The given data was not valid JSON."},
      {"{\"id\":\"\xff\"}", "The given data was not valid UTF-8."},
  };
  for (const auto& c : cases) {
    const auto decoded = mailboxEnvelopeFromJsonText(c.text);
    ASSERT_FALSE(decoded.has_value()) << c.text;
    EXPECT_EQ(decoded.error().message, c.message);
  }
  // Invalid bytes placed directly into a Json string are caught per key at decode. Invalid bytes
  // in raw text fail the whole parse instead.
  Json invalid = full;
  invalid["prompt"] = std::string("\xc3(");
  const auto decoded = mailboxEnvelopeFromJson(invalid);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().message, "The value for key \"prompt\" is not valid UTF-8.");
}

TEST(MailboxEnvelope, InvalidUtf8IsWrittenReplacedAndThenReadsAsEdited) {
  // The envelope is intact at first, since hashing uses the raw bytes. Encoding replaces 0xFF with
  // U+FFFD, so the decoded prompt no longer matches the stored digest.
  const auto envelope = MailboxEnvelope::make("e", "a", "b", "antes \xff depois", "t", "s");
  EXPECT_TRUE(envelope.intact());
  const auto decoded = mailboxEnvelopeFromJsonText(toJsonText(envelope));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->prompt, "antes \xEF\xBF\xBD depois");
  EXPECT_FALSE(decoded->intact());
}

}  // namespace
}  // namespace kv
