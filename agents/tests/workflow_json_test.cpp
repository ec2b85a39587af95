/*
 * Tests the JSON form of workflow types. Steps and runs encode their fields as keys in declaration
 * order. A WorkflowPhase encodes as a single-key object whose key names the case, holding
 * positional fields under "_0", named fields for awaitingReply, or an empty object. Decoders
 * return std::expected, so missing or malformed data gives an error value instead of an exception.
 * A run must survive a text round trip in each of the six phases.
 */
#include "kv/agents/workflow_json.hpp"

#include <gtest/gtest.h>

#include "kv/agents/workflow_catalog.hpp"
#include "kv/agents/workflow_engine.hpp"

namespace kv {
namespace {

using json::Json;

TEST(WorkflowJson, StepKeysInFieldOrder) {
  // Step 2 of the local definition; the newlines in its template appear as \n escapes in the dump.
  const auto& step = WorkflowCatalog::localPlanImplementReview().steps[2];
  EXPECT_EQ(
      toJson(step).dump(),
      R"({"id":"revisao","title":"Claude revisa","agent":"claude","capability":"review",)"
      R"("template":"Revise o material abaixo e aponte riscos.\nPedido:\n{{input}}\n\nMaterial:\n{{previous}}"})");
}

TEST(WorkflowJson, RunWaitingForItsFirstStep) {
  const auto run = WorkflowEngine::begin(WorkflowCatalog::localPlanImplementReview(), "pedido");
  const Json encoded = toJson(run);
  std::vector<std::string> keys;
  for (const auto& [key, value] : encoded.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"definitionID", "title", "input", "steps", "outputs", "phase"}));
  EXPECT_EQ(encoded["outputs"].dump(), "[]");
  // A fresh run has empty outputs and an awaitingApproval phase at index 0, and each embedded step
  // matches its standalone encoding.
  EXPECT_EQ(encoded["phase"].dump(), R"({"awaitingApproval":{"_0":0}})");
  EXPECT_EQ(encoded["steps"][0].dump(), toJson(run.steps[0]).dump());
}

TEST(WorkflowJson, PhaseForms) {
  const std::pair<WorkflowPhase, const char*> cases[] = {
      {phase::AwaitingApproval{0}, R"({"awaitingApproval":{"_0":0}})"},
      {phase::Running{2}, R"({"running":{"_0":2}})"},
      {phase::AwaitingReply{1, "req-7", "copilot"},
       R"({"awaitingReply":{"index":1,"requestID":"req-7","agentID":"copilot"}})"},
      {phase::Failed{"parou"}, R"({"failed":{"_0":"parou"}})"},
      {phase::Completed{}, R"({"completed":{}})"},
      {phase::Denied{}, R"({"denied":{}})"},
  };
  for (const auto& [phase, text] : cases) {
    EXPECT_EQ(toJson(phase).dump(), text);
    // Each form must also decode back to the same phase, so the encoder and the decoder agree case
    // by case.
    EXPECT_EQ(workflowPhaseFromJson(Json::parse(text)), phase) << text;
  }
}

TEST(WorkflowJson, RunRoundTripsInEveryPhase) {
  // The input carries quotes, a newline and a non-ASCII letter to exercise escaping, and the same
  // run is tried in each phase.
  auto run = WorkflowEngine::begin(WorkflowCatalog::planImplementReview(), "trecho \"com\" aspas\ne ç");
  run.outputs = {"plano", "código"};
  for (const WorkflowPhase& phase :
       {WorkflowPhase{phase::AwaitingApproval{2}}, WorkflowPhase{phase::Running{2}},
        WorkflowPhase{phase::AwaitingReply{2, "r", "copilot"}}, WorkflowPhase{phase::Failed{"x"}},
        WorkflowPhase{phase::Completed{}}, WorkflowPhase{phase::Denied{}}}) {
    run.phase = phase;
    EXPECT_EQ(workflowRunFromJsonText(toJsonText(run)), run) << rotulo(phase);
  }
  const auto& definition = WorkflowCatalog::planImplementReview();
  EXPECT_EQ(workflowDefinitionFromJson(toJson(definition)), definition);
}

TEST(WorkflowJson, InvalidUtf8IsReplacedNotThrown) {
  // As with mailbox envelopes, the invalid byte becomes U+FFFD on encoding, so decoding succeeds
  // with altered text.
  auto run = WorkflowEngine::begin(WorkflowCatalog::localPlanImplementReview(), "a\xFF");
  const auto decoded = workflowRunFromJsonText(toJsonText(run));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->input, "a\xEF\xBF\xBD");
}

TEST(WorkflowJson, PhaseWithZeroOrSeveralKeysIsRejected) {
  const json::DecodeError keys{"Invalid number of keys found, expected one."};
  // An empty object and an object with a second key, whether that key is valid or bogus, all give
  // the same fixed key-count error.
  for (const char* text : {R"({})", R"({"completed":{},"denied":{}})", R"({"running":{"_0":1},"bogus":{}})"}) {
    EXPECT_EQ(workflowPhaseFromJson(Json::parse(text)), std::unexpected(keys)) << text;
  }
}

TEST(WorkflowJson, MalformedPhasesAreDataErrors) {
  // Rejected forms: an unknown or capitalised case name, a missing "_0", a string or fractional
  // index, an index too large for int, and a non-object payload. Also rejected are a missing
  // agentID, a non-string failure reason and a top-level array. Only a non-empty message is
  // required here.
  for (const char* text : {R"({"bogus":{}})", R"({"Completed":{}})", R"({"running":{}})", R"({"running":{"_0":"1"}})",
                           R"({"running":{"_0":1.5}})", R"({"running":{"_0":9999999999}})", R"({"completed":1})",
                           R"({"awaitingReply":{"index":0,"requestID":"r"}})", R"({"failed":{"_0":3}})", R"([])"}) {
    const auto decoded = workflowPhaseFromJson(Json::parse(text));
    ASSERT_FALSE(decoded.has_value()) << text;
    EXPECT_FALSE(decoded.error().message.empty());
  }
}

TEST(WorkflowJson, RunMissingFieldsOrBadValuesIsAnError) {
  const Json good = toJson(WorkflowEngine::begin(WorkflowCatalog::planImplementReview(), "x"));
  // Every top-level key is required. A step's agent must be an exact raw value, the outputs must
  // be strings, and unparsable text is an error too.
  for (const char* key : {"definitionID", "title", "input", "steps", "outputs", "phase"}) {
    Json broken = good;
    broken.erase(key);
    EXPECT_FALSE(workflowRunFromJson(broken).has_value()) << key;
  }
  Json badAgent = good;
  badAgent["steps"][0]["agent"] = "Cursor";
  EXPECT_FALSE(workflowRunFromJson(badAgent).has_value());
  Json badOutput = good;
  badOutput["outputs"] = Json::array({1});
  EXPECT_FALSE(workflowRunFromJson(badOutput).has_value());
  EXPECT_FALSE(workflowRunFromJsonText("{not json").has_value());
}

}  // namespace
}  // namespace kv
