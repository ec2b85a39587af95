#pragma once
// One confined run: a program inside bubblewrap with the seccomp filter, the
// environment allow-list, size-capped scratch mounts and a network that ends
// at Kestrova's filtering proxy. The same path serves a workflow step and the
// kestrova-sandbox command. Nothing ever runs outside the sandbox: when it
// cannot start, the run fails with a Portuguese message saying what to do.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kv/core/process_stream.hpp"
#include "kv/sandbox/agent_tables.hpp"

namespace kv::sandbox {

// Kept alive for the run; destroying it stops the proxy.
class ProxyHandle {
 public:
  virtual ~ProxyHandle() = default;
};

// Starts a proxy that serves on the Unix socket `socketPath` under `policy`
// and calls `refused` with "host:porta" for every connection it refuses
// (from any thread).
using ProxyStarter = std::function<std::expected<std::unique_ptr<ProxyHandle>, std::string>(
    const std::string& socketPath, proxy::Policy policy, std::function<void(std::string)> refused)>;

// Kestrova's FilteringProxy. `mapName` sends names to stand-ins (tests only).
ProxyStarter filteringProxy(proxy::NameMap mapName = {});

// The proxy's rule for one agent: ollama's connections all go to its model
// server (the first endpoint); every other tool may CONNECT to its endpoints
// and nowhere else.
proxy::Policy policyFor(AgentID agent, const std::vector<Endpoint>& allowed);

struct SandboxSettings {
  std::string bubblewrap = "/usr/bin/bwrap";
  // Empty: defaultInitProgram().
  std::string initProgram;
  // Empty: the sandbox has no network at all, not even the proxy.
  ProxyStarter proxy = filteringProxy();
  std::uint64_t workBytes = std::uint64_t{512} << 20;
  std::uint64_t homeBytes = std::uint64_t{128} << 20;
  std::uint64_t tmpBytes = std::uint64_t{256} << 20;
  std::size_t streamLimitBytes = ProcessRunner::outputLimitBytes;
};

inline constexpr double defaultTimeoutSeconds = 600;

struct SandboxRequest {
  AgentID agent = AgentID::cursor;
  // Path of the program on the host, already found on the search path.
  std::string program;
  std::vector<std::string> arguments;
  // Copied into the working copy before the program starts; absent = empty.
  std::optional<std::string> projectFolder;
  // The agent's endpoint table plus any host added for this run; for ollama
  // the first one is its model server.
  std::vector<Endpoint> allowedEndpoints;
  // Reaches the program only in its agent's variable; hidden as "••••" in
  // everything the run reports.
  std::optional<std::string> providerKey;
  double timeoutSeconds = defaultTimeoutSeconds;
  std::stop_token cancel;
  // Called on the calling thread, already redacted.
  std::function<void(std::string_view)> outputLine;
  std::function<void(std::string_view)> errorLine;
  // "Conexão recusada: host:porta", from the proxy's thread.
  std::function<void(const std::string&)> connectionRefused;
};

struct FileChange {
  std::string path;    // relative to the working copy
  std::string change;  // "criado", "alterado" or "removido"
  bool binary = false;
  bool operator==(const FileChange&) const = default;
};

struct SandboxOutcome {
  std::int32_t exitCode = 0;
  ProcessRunner::RunEnding ending = ProcessRunner::RunEnding::exited;
  std::string standardOutput;
  std::string standardError;
  bool outputCut = false;
  bool errorCut = false;
  std::vector<FileChange> files;
  std::string diff;
  bool reportCut = false;
  std::vector<std::string> refusedConnections;  // "host:porta"
};

inline constexpr std::string_view missingBubblewrapMessage =
    "O sandbox não pode iniciar: instale o pacote bubblewrap (apt install bubblewrap).";
inline constexpr std::string_view missingInitMessage =
    "O sandbox não pode iniciar: o auxiliar kestrova-sandbox-init não foi encontrado; reinstale o pacote kestrova.";
inline constexpr std::string_view noUserNamespacesMessage =
    "O sandbox não pode iniciar: este sistema não permite namespaces de usuário. Ative-os (sysctl "
    "kernel.unprivileged_userns_clone=1 e user.max_user_namespaces maior que zero) e tente de novo.";
inline constexpr std::string_view refusedConnectionPrefix = "Conexão recusada: ";

// kestrova-sandbox-init beside the running program: <dir>/../libexec/kestrova/
// in an install tree (and the build tree), else <dir>/ itself.
std::string defaultInitProgram();

// Why the sandbox cannot start here, or nothing when it can (bubblewrap and
// the init helper present, user namespaces not switched off).
std::optional<std::string> unavailability(const SandboxSettings& settings);

// Starts /usr/bin/true in a sandbox exactly as a step would, without the
// proxy: the message of why the sandbox cannot run on this machine (for
// example a kernel or an AppArmor policy that refuses user namespaces), or
// nothing when it can.
[[nodiscard]] std::optional<std::string> probe(const SandboxSettings& settings);

[[nodiscard]] std::expected<SandboxOutcome, std::string> run(const SandboxRequest& request,
                                                             const SandboxSettings& settings);

}  // namespace kv::sandbox
