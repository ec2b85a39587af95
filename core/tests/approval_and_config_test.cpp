/*
 * Pins the approval gate's decisions, the JSON forms of approval requests and config, the
 * read-only policy and the theme colour constants. Each test compares fixed inputs with literal
 * expectations, so changing an enum order, a key name or a constant value fails here.
 */
#include <gtest/gtest.h>

#include "kv/core/approval.hpp"
#include "kv/core/config.hpp"

namespace kv {
namespace {

TEST(ApprovalGate, OnlyWhatLeavesTheMachineWaitsForAHuman) {
  using enum RiskLevel;
  EXPECT_FALSE(ApprovalGate::requiresHuman(read));
  EXPECT_FALSE(ApprovalGate::requiresHuman(local));
  EXPECT_TRUE(ApprovalGate::requiresHuman(external));
  EXPECT_TRUE(ApprovalGate::requiresHuman(externalWrite));

  // For risks that need a human, a missing decision stays pending and a given decision passes
  // through unchanged.
  EXPECT_EQ(ApprovalGate::decide(external, std::nullopt), ApprovalDecision::pending);
  EXPECT_EQ(ApprovalGate::decide(externalWrite, ApprovalDecision::denied), ApprovalDecision::denied);
  EXPECT_EQ(ApprovalGate::decide(external, ApprovalDecision::approved), ApprovalDecision::approved);
  // Below that threshold the gate answers approved whatever decision is passed, even denied.
  EXPECT_EQ(ApprovalGate::decide(local, ApprovalDecision::denied), ApprovalDecision::approved);
  EXPECT_EQ(ApprovalGate::decide(read, std::nullopt), ApprovalDecision::approved);
  // These pin the enum's ordering, with read as the lowest level and externalWrite above external.
  EXPECT_LT(read, local);
  EXPECT_LT(external, externalWrite);
}

TEST(ApprovalRequestJson, RoundTripAndUnknownRiskFails) {
  const ApprovalRequest request{"r1", "Enviar ao Copilot", "O trecho vai ao Copilot.", RiskLevel::externalWrite};
  const auto encoded = toJson(request);
  // Keys are written in the order id, title, detail, risk, and the risk is written as its case
  // name.
  EXPECT_EQ(encoded.dump(),
            R"({"id":"r1","title":"Enviar ao Copilot","detail":"O trecho vai ao Copilot.","risk":"externalWrite"})");
  EXPECT_EQ(approvalRequestFromJson(encoded), request);

  auto unknownRisk = encoded;
  unknownRisk["risk"] = "write";
  EXPECT_FALSE(approvalRequestFromJson(unknownRisk).has_value());
  auto missingDetail = encoded;
  missingDetail.erase("detail");
  EXPECT_FALSE(approvalRequestFromJson(missingDetail).has_value());
  // Raw values are matched with case sensitivity, so a capitalised name is refused.
  EXPECT_EQ(fromRaw<ApprovalDecision>("Approved"), std::nullopt);
}

TEST(KestrovaConfig, ConstantsAndJsonWithBothKeysRequired) {
  EXPECT_EQ(KestrovaConfig::version, "0.2.0");
  EXPECT_EQ(KestrovaConfig::remotePort, 8789);
  const KestrovaConfig config{true, "cursor"};
  EXPECT_EQ(kestrovaConfigFromJson(toJson(config)), config);
  // Both keys are required, and bindLocalhostOnly must be a JSON boolean rather than a string.
  EXPECT_FALSE(kestrovaConfigFromJson(json::Json::parse(R"({"bindLocalhostOnly": true})")).has_value());
  EXPECT_FALSE(kestrovaConfigFromJson(json::Json::parse(R"({"defaultAgent": "cursor"})")).has_value());
  EXPECT_FALSE(kestrovaConfigFromJson(json::Json::parse(R"({"bindLocalhostOnly": "yes", "defaultAgent": "cursor"})"))
                   .has_value());
}

TEST(MVPolicy, OnlyReadingIsAllowed) {
  EXPECT_TRUE(MVPolicy::readOnly);
  EXPECT_TRUE(MVPolicy::allows(MVAccess::read));
  EXPECT_FALSE(MVPolicy::allows(MVAccess::write));
  EXPECT_FALSE(MVPolicy::allows(MVAccess::paste));
}

// The colours are compared as exact uppercase strings.
TEST(ThemeToken, HouseColours) {
  EXPECT_EQ(ThemeToken::ink, "#1C2430");
  EXPECT_EQ(ThemeToken::paper, "#F4F7F6");
  EXPECT_EQ(ThemeToken::teal, "#0E6B6B");
  EXPECT_EQ(ThemeToken::line, "#D5DEDC");
  EXPECT_EQ(ThemeToken::warn, "#8A4B08");
}

}  // namespace
}  // namespace kv
