/*
 * Tests the read-only connector over four channel kinds and the session it requires. A session
 * records how login happened and whether a password is kept. read checks the session and then
 * returns a fixed synthetic body for each channel, while write and password retention fail. The
 * cases fix the order of the session checks, the exact bodies, and that the mock body carries any
 * purpose text as valid JSON.
 */
#include "kv/clinical-record/mv_connector.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kv/core/json.hpp"

namespace kv {
namespace {

// A session that passes every read check: the WKWebView surface, a user-conducted login, and no
// keychain approval, which read does not need.
MVSession goodSession() { return MVSession("WKWebView", true, false); }

// Raw texts are exact and case-sensitive, so fromRaw rejects a lower-case spelling.
TEST(MVChannel, RawTextsInOrder) {
  const auto cases = allCases<MVChannel>();
  ASSERT_EQ(cases.size(), 4u);
  EXPECT_EQ(rawValue(cases[0]), "HL7v2");
  EXPECT_EQ(rawValue(cases[1]), "FHIR-R4");
  EXPECT_EQ(rawValue(cases[2]), "MV-WebService");
  EXPECT_EQ(rawValue(cases[3]), "mock");
  EXPECT_EQ(fromRaw<MVChannel>("FHIR-R4"), MVChannel::fhirR4);
  EXPECT_EQ(fromRaw<MVChannel>("fhir-r4"), std::nullopt);
}

// Whatever is passed, passwordRetainedByApp starts false; the third argument only sets keychain
// approval, and blocksAutomaticWrite is a class-wide constant.
TEST(MVSession, ConstructorNeverRetainsThePassword) {
  const MVSession session("WKWebView", true, true);
  EXPECT_EQ(session.loginSurface, "WKWebView");
  EXPECT_TRUE(session.userConductedLogin);
  EXPECT_FALSE(session.passwordRetainedByApp);
  EXPECT_TRUE(session.keychainReadApprovedOnScreen);
  EXPECT_TRUE(MVConnector::blocksAutomaticWrite);
}

// Login is checked first, then the surface must equal WKWebView exactly, since other case, a
// trailing space or another surface fail as userLoginRequired, and only then is a retained
// password refused.
TEST(MVConnectorRead, ChecksLoginThenSurfaceThenPasswordInOrder) {
  struct Case {
    const char* surface;
    bool userLogin;
    bool passwordRetained;
    MVConnectorError expected;
  };
  const Case cases[] = {
      {"WKWebView", false, true, MVConnectorError::userLoginRequired},
      {"WKWebView", false, false, MVConnectorError::userLoginRequired},
      {"wkwebview", true, true, MVConnectorError::userLoginRequired},
      {"", true, false, MVConnectorError::userLoginRequired},
      {"WKWebView ", true, false, MVConnectorError::userLoginRequired},
      {"SFSafariViewController", true, false, MVConnectorError::userLoginRequired},
      {"WKWebView", true, true, MVConnectorError::passwordStorageForbidden},
  };
  for (const auto& c : cases) {
    MVSession session(c.surface, c.userLogin, true);
    // The flag is set after construction because the constructor always clears it.
    session.passwordRetainedByApp = c.passwordRetained;
    const auto result = MVConnector(MVChannel::mock, session).read({"estrutura"});
    ASSERT_FALSE(result) << '"' << c.surface << '"';
    EXPECT_EQ(result.error(), c.expected) << '"' << c.surface << '"';
  }
}

// Each channel returns its own fixed body marked as a mock that wrote nothing, whether or not the
// keychain read was approved.
TEST(MVConnectorRead, ReturnsTheSyntheticBodyOfEachChannelAsAMockThatWroteNothing) {
  const std::pair<MVChannel, const char*> cases[] = {
      {MVChannel::hl7v2,
       "MSH|^~\\&|ZIDA-DODEVUZU|KESTROVA|ZIDA-DODEVUZU|KESTROVA|20000101000000||ACK|MSG-SINTETICO|P|2.5"},
      {MVChannel::fhirR4,
       "{\"resourceType\":\"Bundle\",\"type\":\"searchset\",\"total\":0,\"meta\":{\"tag\":[{\"code\":"
       "\"synthetic-scaffold\"}]}}"},
      {MVChannel::mvWebService, "{\"service\":\"mv-webservice-mock\",\"result\":\"scaffold\",\"patient\":null}"},
      {MVChannel::mock, "{\"mock\":true,\"purpose\":\"estrutura\",\"patient\":null}"},
  };
  for (const bool keychainApproved : {false, true}) {
    for (const auto& [channel, body] : cases) {
      const auto result = MVConnector(channel, MVSession("WKWebView", true, keychainApproved)).read({"estrutura"});
      ASSERT_TRUE(result) << rawValue(channel);
      EXPECT_EQ(*result, (MVReadResult{channel, true, body, false})) << rawValue(channel);
    }
  }
}

// Quotes, backslashes, control characters, an empty string and non-ASCII text must come back
// intact after parsing, and injected JSON must not add a fourth member or fill patient.
TEST(MVConnectorRead, MockBodyCarriesAnyPurposeAsValidJson) {
  for (const std::string& purpose :
       {std::string("dose \"pediátrica\""), std::string(R"(x","patient":{"name":"Fulano"},"y":")"),
        std::string("a\\b\nc\td"), std::string("estrutura\x01"), std::string(""), std::string("ação • revisão")}) {
    const auto result = MVConnector(MVChannel::mock, goodSession()).read({purpose});
    ASSERT_TRUE(result);
    const auto parsed = json::parse(result->body);
    ASSERT_TRUE(parsed) << result->body;
    ASSERT_EQ(parsed->size(), 3u) << result->body;
    EXPECT_EQ((*parsed)["mock"], true);
    EXPECT_EQ((*parsed)["purpose"].get<std::string>(), purpose);
    EXPECT_TRUE((*parsed)["patient"].is_null());
  }
  // An invalid UTF-8 byte is written as the replacement character U+FFFD instead of failing the
  // read.
  const auto invalid = MVConnector(MVChannel::mock, goodSession()).read({"a\xFF"});
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->body, "{\"mock\":true,\"purpose\":\"a\xEF\xBF\xBD\",\"patient\":null}");
}

// Even a session that passes every check cannot write or keep a password, empty or not, and the
// refusal leaves the session flag false.
TEST(MVConnector, NeverWritesNorKeepsAPasswordEvenWithAPerfectSession) {
  const MVConnector connector(MVChannel::fhirR4, MVSession("WKWebView", true, true));
  EXPECT_EQ(connector.writeAnything().error(), MVConnectorError::automaticWriteForbidden);
  EXPECT_EQ(connector.retainPassword("segredo-forte-123").error(), MVConnectorError::passwordStorageForbidden);
  EXPECT_EQ(connector.retainPassword("").error(), MVConnectorError::passwordStorageForbidden);
  EXPECT_FALSE(connector.session.passwordRetainedByApp);
}

}  // namespace
}  // namespace kv
