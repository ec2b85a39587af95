// kestrova-remoto: the command-line companion of the station's local remote.
// It asks whether the station is on the air and leaves de-identified text in
// its inbox. The token comes from KESTROVA_TOKEN or standard input, never
// from an argument, where every other program on the machine could read it.
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion.hpp"
#include "kv/core/text.hpp"
#include "kv/remote/local_remote_listener.hpp"

namespace {

// Exit codes: 0 only when interpret() reports the answer as accepted. 1 for a refused answer, a
// request too large to send, or a failed exchange. 2 for every usage error, always returned
// through usage().
constexpr int exitAccepted = 0;
constexpr int exitRefused = 1;
constexpr int exitUsage = 2;
// The station reads at most this much of one request.
constexpr std::size_t largestRequest = kv::LocalRemoteListener::maximumRequestBytes;

// Printed only when the whole argument loop in main ends without returning a usage error. A
// --token argument or an unknown option still returns 2, even after --help.
constexpr std::string_view helpText =
    "Uso: kestrova-remoto [--porta N] status\n"
    "     kestrova-remoto [--porta N] enviar TEXTO...\n"
    "\n"
    "Conversa com o remoto local da estação Kestrova em 127.0.0.1.\n"
    "\n"
    "Comandos:\n"
    "  status          pergunta se a estação está no ar.\n"
    "  enviar TEXTO    deixa um texto desidentificado na caixa de entrada da estação.\n"
    "                  Ele espera lá até o médico puxar o pedido, consentir e aprovar.\n"
    "\n"
    "Token:\n"
    "  Lido da variável de ambiente KESTROVA_TOKEN ou, sem ela, da primeira linha da\n"
    "  entrada padrão. Nunca como argumento: argumentos ficam visíveis para os outros\n"
    "  programas da máquina. Na estação, \"Copiar token\" põe o token na área de\n"
    "  transferência por 30 segundos; cada vez que o remoto liga, o token muda.\n"
    "\n"
    "Opções:\n"
    "  --porta N       porta do remoto (padrão: KESTROVA_PORTA ou 8789).\n"
    "  -h, --help      mostra esta ajuda.\n"
    "\n"
    "A espera pela estação, da conexão ao fim da resposta, dura no máximo 10 segundos.\n"
    "\n"
    "Saída: 0 quando a estação atende; 1 quando recusa ou não responde a tempo; 2 para uso incorreto.\n";

// Ties the "10 segundos" sentence of the help text to answerDeadline, so changing the deadline
// stops the build until the text is changed too.
static_assert(kv::companion::answerDeadline == std::chrono::seconds(10), "the help text names the deadline");

// Arguments as main collected them. The port stays text so that run() can validate it the same way
// as KESTROVA_PORTA. words holds the command first and then its text.
struct Arguments {
  std::optional<std::string> port;
  std::vector<std::string> words;
  bool help = false;
};

// Writes to standard error with the tool's prefix and a pointer to --help, and returns exitUsage,
// so callers can end with `return usage(...)`.
int usage(std::string_view message) {
  std::cerr << "kestrova-remoto: " << message << "\nUse kestrova-remoto --help para ver o uso.\n";
  return exitUsage;
}

// Accepts only a whole decimal number from 1 to 65535. "8789" gives 8789. "", "0", "70000", "80x"
// and "-80" all give nullopt: from_chars takes no sign, the parse must reach the end of the text,
// and the range is checked afterwards.
std::optional<std::uint16_t> parsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The first line of standard input, typed without echo on a terminal.
std::string tokenFromInput() {
  // Echo is turned off only when standard input is a terminal whose settings could be read. Piped
  // input, as in the tests, is read as is with no prompt.
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    // Clearing ECHO alone keeps canonical line input, so getline still returns at Enter while the
    // typed token stays hidden. TCSAFLUSH drops anything typed before the change.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::cerr << "Token da estação: " << std::flush;
  }
  std::string line;
  std::getline(std::cin, line);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // Enter was not echoed, so the newline is written here, on standard error, keeping standard
    // output for the station's answer only.
    std::cerr << '\n';
  }
  // Trimming removes the newline and surrounding blanks. An empty line or end of input gives an
  // empty token, which run() reports as "sem token".
  return std::string(kv::text::trimWhitespaceAndNewlines(line));
}

std::string readToken() {
  // The variable wins only when it is set and non-empty. An empty KESTROVA_TOKEN falls through to
  // standard input, which is how the tests express "unset".
  if (const char* fromEnvironment = std::getenv("KESTROVA_TOKEN"); fromEnvironment && *fromEnvironment) {
    return std::string(kv::text::trimWhitespaceAndNewlines(fromEnvironment));
  }
  return tokenFromInput();
}

int run(const Arguments& arguments) {
  // Port precedence: --porta, then KESTROVA_PORTA, then defaultPort. Both given forms pass through
  // parsePort, so a bad environment value is a usage error too.
  std::uint16_t port = kv::companion::defaultPort;
  std::optional<std::string> givenPort = arguments.port;
  if (const char* fromEnvironment = std::getenv("KESTROVA_PORTA"); !givenPort && fromEnvironment)
    givenPort = fromEnvironment;
  if (givenPort) {
    const auto parsed = parsePort(*givenPort);
    if (!parsed) return usage("porta inválida: use um número de 1 a 65535.");
    port = *parsed;
  }

  // The command is checked before the token is read, so a usage error never waits on standard
  // input.
  if (arguments.words.empty()) return usage("falta o comando (status ou enviar).");
  const std::string& command = arguments.words.front();
  std::string text;
  if (command == "status") {
    if (arguments.words.size() > 1) return usage("status não recebe texto.");
  } else if (command == "enviar") {
    // Words after "enviar" are joined with single spaces: `enviar febre há 3 dias` sends "febre há
    // 3 dias".
    for (std::size_t i = 1; i < arguments.words.size(); ++i) {
      if (i > 1) text += ' ';
      text += arguments.words[i];
    }
    if (kv::text::trimWhitespaceAndNewlines(text).empty()) return usage("falta o texto a enviar.");
    if (!kv::text::isValidUtf8(text)) return usage("o texto não está em UTF-8.");
  } else {
    return usage("comando desconhecido: use status ou enviar.");
  }

  const std::string token = readToken();
  if (token.empty()) return usage("sem token: defina KESTROVA_TOKEN ou envie o token pela entrada padrão.");
  if (!kv::companion::isUsableToken(token)) return usage("token inválido: copie o token de novo na estação.");

  const std::string request =
      command == "status" ? kv::companion::statusRequest(port, token) : kv::companion::inboxRequest(port, token, text);
  // The whole request, headers included, must fit in what the listener reads. A text just under
  // the limit can still be refused here, before any connection is made.
  if (request.size() > largestRequest) {
    std::cerr << "Texto grande demais: a estação lê até " << largestRequest << " bytes por pedido.\n";
    return exitRefused;
  }
  const auto answer = kv::companion::exchange(port, request);
  if (!answer) {
    std::cerr << kv::companion::failureMessage(answer.error(), port) << '\n';
    return exitRefused;
  }
  const auto outcome = kv::companion::interpret(*answer, port);
  (outcome.accepted ? std::cout : std::cerr) << outcome.message << '\n';
  return outcome.accepted ? exitAccepted : exitRefused;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      arguments.help = true;
    } else if (argument == "--porta") {
      // The next argument is taken as the port even if it starts with "-"; parsePort then rejects
      // it.
      if (i + 1 >= argc) return usage("--porta precisa de um número.");
      arguments.port = argv[++i];
    } else if (argument.starts_with("--porta=")) {
      arguments.port = std::string(argument.substr(8));
    } else if (argument == "--token" || argument.starts_with("--token=")) {
      return usage("o token não é aceito como argumento: use KESTROVA_TOKEN ou a entrada padrão.");
    } else if (argument.starts_with("-") && arguments.words.empty()) {
      return usage("opção desconhecida: " + std::string(argument) + ".");
    } else {
      arguments.words.emplace_back(argument);
    }
  }
  if (arguments.help) {
    std::cout << helpText;
    return exitAccepted;
  }
  return run(arguments);
}
