// Runs the real kestrova-remoto against a listener started here, on an
// ephemeral port, and checks what the person at the companion reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "companion.hpp"
#include "kv/core/process_runner.hpp"
#include "kv/remote/local_remote_listener.hpp"

namespace kv {
namespace {

const std::string token = "kestrovaremot0B7C3E4A-1F2D-4C5B-9A8E-7D6C5B4A3F2E";

struct ToolRun {
  std::vector<std::string> arguments;
  std::string environmentToken;  // KESTROVA_TOKEN; empty counts as unset
  std::string input;             // standard input
  std::optional<std::uint16_t> environmentPort;
};

// The tool's standard input comes from the test, never from a terminal.
ProcessResult runTool(const ToolRun& run) {
  ProcessInvocation invocation{"/bin/sh", {"-c", "printf '%s' \"$KV_INPUT\" | exec \"$KV_TOOL\" \"$@\"", "sh"}, {}, {}};
  invocation.arguments.insert(invocation.arguments.end(), run.arguments.begin(), run.arguments.end());
  invocation.extraEnvironment = {{"KV_TOOL", KESTROVA_REMOTO}, {"KV_INPUT", run.input}, {"KESTROVA_TOKEN", run.environmentToken}};
  if (run.environmentPort) invocation.extraEnvironment["KESTROVA_PORTA"] = std::to_string(*run.environmentPort);
  auto result = ProcessRunner::run(invocation, {}, 20);
  EXPECT_TRUE(result.has_value());
  return result.value_or(ProcessResult{-1, "", ""});
}

class KestrovaRemoto : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(listener.start(0).has_value()); }
  std::uint16_t port() const { return listener.port(); }
  LocalRemoteListener listener{token};
};

TEST_F(KestrovaRemoto, AnswersOfTheStation) {
  const std::string onAir = "Estação no ar em 127.0.0.1:" + std::to_string(port()) + ".\n";
  const std::string delivered = "Pedido entregue. Ele espera na estação até o médico puxar, consentir e aprovar.\n";
  struct Case {
    std::string name;
    ToolRun run;
    int exitCode;
    std::string output;
    std::string error;  // the start of standard error
  };
  const std::vector<Case> cases = {
      {"status with the token in the environment", {{"status"}, token, "", port()}, 0, onAir, ""},
      {"status with the token on standard input", {{"status"}, "", token + "\n", port()}, 0, onAir, ""},
      {"the port option wins over the environment", {{"--porta", std::to_string(port()), "status"}, token, "", 1}, 0, onAir, ""},
      {"enviar joins its words", {{"enviar", "febre", "há", "3", "dias"}, token, "", port()}, 0, delivered, ""},
      {"a text naming a bed", {{"enviar", "paciente no leito 12"}, token, "", port()}, 1, "",
       "Texto recusado pela fronteira de privacidade"},
      {"a wrong token", {{"status"}, "errado", "", port()}, 1, "", "Token recusado."},
      {"a text over 16000 characters", {{"enviar", std::string(17000, 'a')}, token, "", port()}, 1, "",
       "Texto grande demais: a estação aceita até 16000 caracteres."},
      {"a request over what the station reads", {{"enviar", std::string(33000, 'a')}, token, "", port()}, 1, "",
       "Texto grande demais: a estação lê até 32000 bytes por pedido."},
      {"no token anywhere", {{"status"}, "", "", port()}, 2, "", "kestrova-remoto: sem token"},
      {"a token as an argument", {{"--token=" + token, "status"}, "", "", port()}, 2, "",
       "kestrova-remoto: o token não é aceito como argumento"},
      {"a token that would break the header", {{"status"}, "abc\r\nX-Kestrova-Client: adq-xoecqs", "", port()}, 2, "",
       "kestrova-remoto: token inválido"},
      {"an unknown command", {{"apagar"}, token, "", port()}, 2, "", "kestrova-remoto: comando desconhecido"},
      {"no command", {{}, token, "", port()}, 2, "", "kestrova-remoto: falta o comando"},
      {"enviar without text", {{"enviar", " "}, token, "", port()}, 2, "", "kestrova-remoto: falta o texto"},
      {"a port out of range", {{"--porta", "70000", "status"}, token, "", port()}, 2, "", "kestrova-remoto: porta inválida"},
      {"help", {{"--help"}, "", "", std::nullopt}, 0, "", ""},
  };
  for (const auto& c : cases) {
    const auto result = runTool(c.run);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.standardError;
    if (c.name == "help") {
      EXPECT_TRUE(result.standardOutput.starts_with("Uso: kestrova-remoto")) << result.standardOutput;
      EXPECT_NE(result.standardOutput.find("KESTROVA_TOKEN"), std::string::npos);
    } else {
      EXPECT_EQ(result.standardOutput, c.output) << c.name;
    }
    EXPECT_TRUE(result.standardError.starts_with(c.error)) << c.name << ": " << result.standardError;
    EXPECT_EQ(result.standardError.find(token), std::string::npos) << c.name << ": the token is never shown";
  }
  EXPECT_EQ(listener.takePending(), "febre há 3 dias");
}

TEST_F(KestrovaRemoto, TellsWhenTheStationLockedTheRemote) {
  for (int i = 0; i < RemotePolicy::maxFailures; ++i) runTool({{"status"}, "errado", "", port()});
  const auto result = runTool({{"status"}, token, "", port()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError,
            "A estação bloqueou o remoto após oito tentativas com token errado. Desligue e ligue o remoto na estação "
            "e copie o novo token.\n");
}

TEST_F(KestrovaRemoto, TellsWhenNothingListens) {
  const std::uint16_t stopped = port();
  listener.stop();
  const auto result = runTool({{"status"}, token, "", stopped});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError, "O remoto da estação não está ligado em 127.0.0.1:" + std::to_string(stopped) + ".\n");
}

TEST(KestrovaRemotoAnswers, EveryRefusalOfThePolicyHasItsOwnSentence) {
  const std::vector<std::string_view> refusals = {
      remote_body::locked,     remote_body::tokenInURL,  remote_body::host,    remote_body::origin,
      remote_body::unauthorized, remote_body::client,    remote_body::bodyTooLarge, remote_body::consent,
      remote_body::boundary,   remote_body::route,       remote_body::badRequest};
  std::vector<std::string> sentences;
  for (const auto body : refusals) {
    const auto outcome = companion::interpret("HTTP/1.1 403 ERR\r\nConnection: close\r\n\r\n" + std::string(body), 8789);
    EXPECT_FALSE(outcome.accepted) << body;
    EXPECT_NE(outcome.message, "Resposta inesperada da estação.") << body;
    for (const auto& earlier : sentences) EXPECT_NE(outcome.message, earlier) << body;
    sentences.push_back(outcome.message);
  }
  EXPECT_EQ(companion::interpret("HTTP/1.1 200 OK\r\n\r\n{}", 8789).message, "Resposta inesperada da estação.");
  EXPECT_EQ(companion::interpret("lixo", 8789).message, "Resposta inesperada da estação.");
}

}  // namespace
}  // namespace kv
