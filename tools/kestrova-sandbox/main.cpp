// kestrova-sandbox: runs any command in exactly the confinement a workflow
// step of the named agent gets (the same code path: bubblewrap, the seccomp
// filter, the environment allow-list, the scratch mounts and the proxy with
// the agent's host table), with its output on this terminal and its exit
// status as this program's own. The provider key is always a stand-in: a
// real key reaches only a tool a step starts.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kv/core/process_stream.hpp"
#include "kv/sandbox/sandbox_session.hpp"

namespace {

// Like env(1) and timeout(1): this program's own failures, never the command's.
constexpr int exitCannotStart = 125;
// 130 is 128 plus SIGINT's number 2, the shell's convention for an interrupted command. 124
// matches timeout(1).
constexpr int exitInterrupted = 130;
constexpr int exitTimedOut = 124;
constexpr std::string_view standInKey = "kestrova-chave-substituta-sem-valor";

constexpr std::string_view helpText =
    "Uso: kestrova-sandbox --agente NOME [--permitir HOST:PORTA]... [--projeto PASTA] -- COMANDO [ARGUMENTOS...]\n"
    "\n"
    "Roda COMANDO exatamente no confinamento que um passo do agente NOME recebe: o mesmo\n"
    "bubblewrap, o mesmo filtro seccomp, as mesmas variáveis de ambiente, as mesmas pastas\n"
    "temporárias e o mesmo proxy com a lista de hosts do agente. Serve para ver o que um\n"
    "agente consegue alcançar.\n"
    "\n"
    "Agentes: cursor, copilot, claude, grok, codex, ollama.\n"
    "\n"
    "Opções:\n"
    "  --agente NOME          o agente cujo confinamento é usado (obrigatório).\n"
    "  --permitir HOST:PORTA  acrescenta um host à lista do agente só nesta execução\n"
    "                         (pode repetir). Para ollama, troca o servidor de modelos.\n"
    "  --projeto PASTA        copia a pasta, só para leitura, para a cópia de trabalho.\n"
    "  --help                 mostra esta ajuda.\n"
    "\n"
    "COMANDO é um nome achado no PATH (só nas entradas absolutas, nunca na pasta atual) ou\n"
    "um caminho absoluto. A chave do provedor é sempre uma substituta: uma chave de verdade\n"
    "só chega a uma ferramenta iniciada por um passo do fluxo.\n"
    "\n"
    "Nada é gravado no disco: a cópia de trabalho, HOME e /tmp somem ao fim da execução.\n"
    "Cada conexão recusada pelo proxy aparece como \"Conexão recusada: host:porta\".\n"
    "\n"
    "Saída: o código de saída do COMANDO; 125 quando o sandbox não pode iniciar; 124 quando\n"
    "passa de 10 minutos; 130 quando interrompido.\n";

// agent defaults to cursor, but parse() exits unless --agente was given, so the default is never
// used. permitted is added to the agent's table in main.
struct Arguments {
  kv::AgentID agent = kv::AgentID::cursor;
  std::vector<kv::sandbox::Endpoint> permitted;
  std::optional<std::string> project;
  std::vector<std::string> command;
};

// Exits with 125 from any point, including inside parse's value lambda, so parse never returns a
// partial Arguments.
[[noreturn]] void fail(const std::string& message) {
  std::cerr << "kestrova-sandbox: " << message << "\n";
  std::exit(exitCannotStart);
}

// Options are read up to "--", and everything after it is the command, even words starting with
// "-". Any other argument before "--" is an unknown option, so the command can only follow "--".
Arguments parse(int argc, char** argv) {
  Arguments result;
  bool agentGiven = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view argument = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail("falta o valor de " + std::string(argument) + ". Veja kestrova-sandbox --help.");
      return argv[++i];
    };
    // Help exits 0 at once, before later arguments are checked.
    if (argument == "--help" || argument == "-h") {
      std::cout << helpText;
      std::exit(0);
    } else if (argument == "--") {
      ++i;
      break;
    } else if (argument == "--agente") {
      const std::string name = value();
      const auto agent = kv::fromRaw<kv::AgentID>(name);
      if (!agent) fail("agente desconhecido: " + name + ". Use cursor, copilot, claude, grok, codex ou ollama.");
      result.agent = *agent;
      agentGiven = true;
    } else if (argument == "--permitir") {
      const auto endpoint = kv::sandbox::parseEndpoint(value());
      if (!endpoint) fail(endpoint.error());
      result.permitted.push_back(*endpoint);
    } else if (argument == "--projeto") {
      result.project = value();
    } else {
      fail("opção desconhecida: " + std::string(argument) + ". Veja kestrova-sandbox --help.");
    }
  }
  // i already points past "--", or at argc when "--" never came.
  for (; i < argc; ++i) result.command.emplace_back(argv[i]);
  if (!agentGiven) fail("diga o agente com --agente NOME. Veja kestrova-sandbox --help.");
  if (result.command.empty()) fail("falta o COMANDO depois de --. Veja kestrova-sandbox --help.");
  return result;
}

// Loops over short writes so that the whole line and its newline go out. A failed or zero-byte
// write drops the rest of that line.
void writeLine(int fd, std::string_view line) {
  std::string text(line);
  text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = parse(argc, argv);
  const std::string& name = arguments.command.front();
  // A relative path such as "./x" or "bin/tool" is refused, so nothing is found through the
  // current folder. "ls" and "/usr/bin/env" go on to resolution.
  if (!name.starts_with('/') && name.find('/') != std::string::npos) {
    fail("use um nome do PATH ou um caminho absoluto, não " + name + ".");
  }
  const auto program = kv::ProcessRunner::resolvedExecutable(name);
  if (!program) fail("O sandbox não pode iniciar: " + name + " não foi encontrado no PATH.");

  // Ctrl-C and SIGTERM end the sandbox as "Cancelar passo" does; they are
  // taken by one thread so that the run can be asked to stop cleanly.
  sigset_t stopping;
  // The set is blocked before the watcher and the sandbox start, so threads created afterwards
  // inherit the mask and the watcher's sigwait receives these signals. SIGUSR1 is in the set only
  // to wake the watcher at the end.
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGHUP);
  sigaddset(&stopping, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  std::stop_source stop;
  // jthread joins when main returns, so the watcher must have left sigwait by then. Otherwise main
  // would block forever.
  std::jthread watcher([&stopping, &stop](std::stop_token) {
    int signal = 0;
    // SIGINT, SIGTERM or SIGHUP requests the stop that request.cancel observes. The watcher takes
    // one signal and ends.
    if (sigwait(&stopping, &signal) == 0 && signal != SIGUSR1) stop.request_stop();
  });

  kv::sandbox::SandboxRequest request;
  request.agent = arguments.agent;
  request.program = *program;
  request.arguments.assign(arguments.command.begin() + 1, arguments.command.end());
  request.projectFolder = arguments.project;
  // The same table and order as a step's runner.
  request.allowedEndpoints = kv::sandbox::endpoints(arguments.agent);
  // For ollama, the --permitir entries go before the agent's own, as the help says they replace
  // the model server. For every other agent they are appended after.
  const auto at =
      arguments.agent == kv::AgentID::ollama ? request.allowedEndpoints.begin() : request.allowedEndpoints.end();
  request.allowedEndpoints.insert(at, arguments.permitted.begin(), arguments.permitted.end());
  // providerKey is set only for agents that have a key variable.
  if (kv::sandbox::keyVariable(arguments.agent)) request.providerKey = std::string(standInKey);
  request.cancel = stop.get_token();
  request.outputLine = [](std::string_view line) { writeLine(STDOUT_FILENO, line); };
  request.errorLine = [](std::string_view line) { writeLine(STDERR_FILENO, line); };
  request.connectionRefused = [](const std::string& notice) { writeLine(STDERR_FILENO, notice); };

  // An error from run() exits with 125 through fail(). Otherwise the ending chooses 130, 124 or
  // the command's own code.
  const auto outcome = kv::sandbox::run(request, kv::sandbox::SandboxSettings{});
  // Wakes the watcher if no signal came.
  stop.request_stop();
  // SIGUSR1 wakes the watcher when no stopping signal came, and the watcher then ends without
  // requesting a stop.
  pthread_kill(watcher.native_handle(), SIGUSR1);
  if (!outcome) fail(outcome.error());
  switch (outcome->ending) {
    case kv::ProcessRunner::RunEnding::cancelled: return exitInterrupted;
    case kv::ProcessRunner::RunEnding::timedOut:
      std::cerr << "kestrova-sandbox: o comando passou de 10 minutos; o sandbox foi encerrado.\n";
      return exitTimedOut;
    case kv::ProcessRunner::RunEnding::exited: break;
  }
  // Reported only for a command that exited. Its own exit code is still returned.
  if (outcome->outputCut) std::cerr << "kestrova-sandbox: a saída passou de 16 MiB e foi cortada.\n";
  return outcome->exitCode;
}
