// Runs the real kestrova-remoto against a listener started here, on an
// ephemeral port, and checks what the person at the companion reads.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "companion.hpp"
#include "kv/core/process_runner.hpp"
#include "kv/remote/local_remote_listener.hpp"

namespace kv {
namespace {

// The listener is started with this token. Its content matters only because standard error is
// checked never to contain it.
const std::string token = "kestrovaremot0B7C3E4A-1F2D-4C5B-9A8E-7D6C5B4A3F2E";

// One run of the tool. Leaving environmentPort unset leaves KESTROVA_PORTA out of the environment.
struct ToolRun {
  std::vector<std::string> arguments;
  std::string environmentToken;  // KESTROVA_TOKEN; empty counts as unset
  std::string input;             // standard input
  std::optional<std::uint16_t> environmentPort;
};

// The tool's standard input comes from the test, never from a terminal.
ProcessResult runTool(const ToolRun& run) {
  // The shell pipes KV_INPUT into the tool with printf '%s', byte for byte and with no added
  // newline. exec makes the tool the pipeline's last process, so its exit status is the one
  // reported. "sh" fills $0, and the run's arguments become "$@".
  ProcessInvocation invocation{"/bin/sh", {"-c", "printf '%s' \"$KV_INPUT\" | exec \"$KV_TOOL\" \"$@\"", "sh"}, {}, {}};
  invocation.arguments.insert(invocation.arguments.end(), run.arguments.begin(), run.arguments.end());
  // KESTROVA_TOKEN is always set, possibly to empty, which readToken treats as absent.
  invocation.extraEnvironment = {
      {"KV_TOOL", KESTROVA_REMOTO}, {"KV_INPUT", run.input}, {"KESTROVA_TOKEN", run.environmentToken}};
  if (run.environmentPort) invocation.extraEnvironment["KESTROVA_PORTA"] = std::to_string(*run.environmentPort);
  auto result = ProcessRunner::run(invocation, {}, 20);
  EXPECT_TRUE(result.has_value());
  // A launch failure is already recorded by the EXPECT; exit code -1 then makes the caller's
  // checks fail instead of reading an empty result.
  return result.value_or(ProcessResult{-1, "", ""});
}

class KestrovaRemoto : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port, and port() reads back the bound one. Each TEST_F gets
  // its own listener, so wrong tokens in one test cannot lock another.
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
  // The "port option wins" case sets KESTROVA_PORTA to 1. It passes only if --porta is used
  // instead, since port 1 has no listener here.
  const std::vector<Case> cases = {
      {"status with the token in the environment", {{"status"}, token, "", port()}, 0, onAir, ""},
      {"status with the token on standard input", {{"status"}, "", token + "\n", port()}, 0, onAir, ""},
      {"the port option wins over the environment",
       {{"--porta", std::to_string(port()), "status"}, token, "", 1},
       0,
       onAir,
       ""},
      {"enviar joins its words", {{"enviar", "febre", "há", "3", "dias"}, token, "", port()}, 0, delivered, ""},
      {"a text naming a bed",
       {{"enviar", "paciente no leito 12"}, token, "", port()},
       1,
       "",
       "Texto recusado pela fronteira de privacidade"},
      {"a wrong token", {{"status"}, "errado", "", port()}, 1, "", "Token recusado."},
      {"a text over 16000 characters",
       {{"enviar", std::string(17000, 'a')}, token, "", port()},
       1,
       "",
       "Texto grande demais: a estação aceita até 16000 caracteres."},
      {"a request over what the station reads",
       {{"enviar", std::string(33000, 'a')}, token, "", port()},
       1,
       "",
       "Texto grande demais: a estação lê até 32000 bytes por pedido."},
      {"no token anywhere", {{"status"}, "", "", port()}, 2, "", "kestrova-remoto: sem token"},
      {"a token as an argument",
       {{"--token=" + token, "status"}, "", "", port()},
       2,
       "",
       "kestrova-remoto: o token não é aceito como argumento"},
      {"a token that would break the header",
       {{"status"}, "abc\r\nX-Kestrova-Client: adq-xoecqs", "", port()},
       2,
       "",
       "kestrova-remoto: token inválido"},
      {"an unknown command", {{"apagar"}, token, "", port()}, 2, "", "kestrova-remoto: comando desconhecido"},
      {"no command", {{}, token, "", port()}, 2, "", "kestrova-remoto: falta o comando"},
      {"enviar without text", {{"enviar", " "}, token, "", port()}, 2, "", "kestrova-remoto: falta o texto"},
      {"a port out of range",
       {{"--porta", "70000", "status"}, token, "", port()},
       2,
       "",
       "kestrova-remoto: porta inválida"},
      {"help", {{"--help"}, "", "", std::nullopt}, 0, "", ""},
  };
  // Each case checks the exit code, standard output exactly (help only by its start), standard
  // error by prefix, and that the token never appears in standard error.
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
  // The enviar case reached the inbox with its words joined by single spaces, exactly as run()
  // built the text.
  EXPECT_EQ(listener.takePending(), "febre há 3 dias");
}

TEST_F(KestrovaRemoto, TellsWhenTheStationLockedTheRemote) {
  // After RemotePolicy::maxFailures wrong-token requests, even the right token is refused with the
  // locked sentence rather than with "Token recusado.".
  for (int i = 0; i < RemotePolicy::maxFailures; ++i) runTool({{"status"}, "errado", "", port()});
  const auto result = runTool({{"status"}, token, "", port()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError,
            "A estação bloqueou o remoto após oito tentativas com token errado. Desligue e ligue o remoto na estação "
            "e copie o novo token.\n");
}

TEST_F(KestrovaRemoto, TellsWhenNothingListens) {
  // The port is remembered before stopping, so the tool targets a port where the listener no
  // longer answers and gets the notListening sentence.
  const std::uint16_t stopped = port();
  listener.stop();
  const auto result = runTool({{"status"}, token, "", stopped});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError,
            "O remoto da estação não está ligado em 127.0.0.1:" + std::to_string(stopped) + ".\n");
}

// A stand-in for a station that misbehaves on the loopback: it drips its
// answer one byte at a time and never ends it, accepts and stays silent, or
// has a full backlog, so that connecting itself never completes.
class StandInStation {
 public:
  enum class Behaviour { drips, staysSilent, neverAccepts };

  // Binds to loopback port 0 with a backlog of 0, then reads the chosen port back with
  // getsockname.
  explicit StandInStation(Behaviour behaviour) : behaviour_(behaviour) {
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listening_, 0);
    socklen_t length = sizeof address;
    ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // neverAccepts starts no thread. The filler connection is never accepted, so it is the
    // exchange's connect itself that must run into the deadline.
    if (behaviour == Behaviour::neverAccepts) {
      // One connection fills a backlog of 0; the next one's handshake waits.
      filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
      // drips and staysSilent accept one connection on this thread and keep it open until stop_.
      thread_ = std::thread([this] { serve(); });
    }
  }

  // stop_ is set before the join, so serve() ends within one 50 ms poll or one 200 ms sleep. The
  // sockets are closed only after the thread is gone.
  ~StandInStation() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (filler_ >= 0) ::close(filler_);
    ::close(listening_);
  }

  std::uint16_t port() const { return port_; }

 private:
  void serve() {
    pollfd waiting{listening_, POLLIN, 0};
    // Waits 50 ms at a time so that a stop is noticed even if nobody ever connects.
    while (!stop_ && ::poll(&waiting, 1, 50) <= 0) {
    }
    if (stop_) return;
    const int fd = ::accept(listening_, nullptr, nullptr);
    // The header promises 37 body bytes that never come. Its 39 bytes, one every 200 ms, would
    // take about 7.8 s. Each byte arrives well within 1 s of the last, so a per-read timeout alone
    // would never end the exchange.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 37\r\n\r\n";
    for (std::size_t i = 0; !stop_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (behaviour_ == Behaviour::drips && i < answer.size()) ::send(fd, &answer[i], 1, MSG_NOSIGNAL);
    }
    ::close(fd);
  }

  Behaviour behaviour_;
  int listening_ = -1;
  int filler_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(KestrovaRemotoDeadline, OneDeadlineCoversConnectingSendingAndReceiving) {
  using namespace std::chrono_literals;
  EXPECT_EQ(companion::answerDeadline, 10s) << "what the help text promises";
  const struct {
    std::string name;
    StandInStation::Behaviour behaviour;
  } cases[] = {
      {"a station that drips its answer", StandInStation::Behaviour::drips},
      {"a station that accepts and stays silent", StandInStation::Behaviour::staysSilent},
      {"a station whose backlog is full", StandInStation::Behaviour::neverAccepts},
  };
  for (const auto& c : cases) {
    const StandInStation station(c.behaviour);
    const auto start = std::chrono::steady_clock::now();
    // A 1 s deadline instead of answerDeadline keeps the three cases short.
    const auto answer = companion::exchange(station.port(), companion::statusRequest(station.port(), token), 1s);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_EQ(answer.error(), companion::ExchangeFailure::timedOut) << c.name;
    // Between 950 ms and 1800 ms: the deadline is neither cut short nor renewed by each dripped
    // byte.
    EXPECT_GE(elapsed, 950ms) << c.name;
    EXPECT_LT(elapsed, 1800ms) << c.name;
  }
  // failureMessage defaults to answerDeadline, hence "10 s" in the sentence.
  EXPECT_EQ(companion::failureMessage(companion::ExchangeFailure::timedOut, 8789),
            "A estação não respondeu em 10 s em 127.0.0.1:8789. O pedido pode ter chegado: confira na estação antes de "
            "enviar de novo.");
}

// Every body comes under the same status line, so the sentence must come from the body. Each must
// differ from the generic sentence and from every earlier one.
TEST(KestrovaRemotoAnswers, EveryRefusalOfThePolicyHasItsOwnSentence) {
  const std::vector<std::string_view> refusals = {
      remote_body::locked,       remote_body::tokenInURL, remote_body::host,         remote_body::origin,
      remote_body::unauthorized, remote_body::client,     remote_body::bodyTooLarge, remote_body::consent,
      remote_body::boundary,     remote_body::route,      remote_body::badRequest};
  std::vector<std::string> sentences;
  for (const auto body : refusals) {
    const auto outcome =
        companion::interpret("HTTP/1.1 403 ERR\r\nConnection: close\r\n\r\n" + std::string(body), 8789);
    EXPECT_FALSE(outcome.accepted) << body;
    EXPECT_NE(outcome.message, "Resposta inesperada da estação.") << body;
    for (const auto& earlier : sentences) EXPECT_NE(outcome.message, earlier) << body;
    sentences.push_back(outcome.message);
  }
  // A 200 with an unknown body and an answer that is not HTTP both get the generic sentence.
  EXPECT_EQ(companion::interpret("HTTP/1.1 200 OK\r\n\r\n{}", 8789).message, "Resposta inesperada da estação.");
  EXPECT_EQ(companion::interpret("lixo", 8789).message, "Resposta inesperada da estação.");
}

}  // namespace
}  // namespace kv
