/*
 * Runs one program inside the bubblewrap sandbox and collects what it produced. run checks the
 * host with unavailability, builds a seccomp filter descriptor and writes the provider key into a
 * pipe. It can start a network proxy on a socket in a private directory, fills a Layout for
 * command, and streams bubblewrap through ProcessRunner with those descriptors placed at fixed
 * child numbers. The init helper writes a ready line and then a JSON report to a captured
 * descriptor; run uses the ready line to tell a sandbox that never started from a tool that
 * failed, and parses the report into the outcome. Streams and diff pass through a Redactor holding
 * the key, and probe uses run to test the host.
 */
#include "kv/sandbox/sandbox_session.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "kv/core/redactor.hpp"
#include "kv/sandbox/bubblewrap.hpp"
#include "kv/sandbox/seccomp_filter.hpp"

namespace kv::sandbox {

namespace fs = std::filesystem;

namespace {

// Prefix the init helper writes to the report descriptor once it is running; the JSON report
// follows directly after it.
constexpr std::string_view readyLine = "kestrova-sandbox-init:pronto\n";
// The descriptor numbers bubblewrap and the init helper are given.
constexpr int seccompChildDescriptor = 3;
// These child numbers must match both the Layout fields and the passed and captured descriptor
// lists set up in run.
constexpr int keyChildDescriptor = 4;
constexpr int reportChildDescriptor = 5;
// 8 shifted left by 20 bits: an 8 MiB cap on the captured report.
constexpr std::size_t reportLimitBytes = std::size_t{8} << 20;

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

bool executable(const std::string& path) {
  struct stat status {};
  // Requires a regular file the caller may execute; a directory with its execute bit set fails
  // S_ISREG.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Reads the first integer in a file such as a /proc/sys value; a missing file or non-numeric
// content gives nullopt, which unavailability treats as 1.
std::optional<long> numberIn(const char* file) {
  std::ifstream in(file);
  long value = 0;
  if (in >> value) return value;
  return std::nullopt;
}

// Closes its descriptor on scope exit, so every early return in run releases the filter and both
// pipe ends.
struct Closer {
  int fd = -1;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

// A private directory for the proxy's socket, removed with everything in it.
struct ScratchDirectory {
  fs::path path;
  // Removal errors are ignored; path stays empty unless mkdtemp succeeded, so nothing is removed
  // otherwise.
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// Only the first stderr line is inspected: one mentioning namespace, uid map or No permissions
// maps to the user-namespace message, anything else is quoted inside the generic failure text, and
// an empty line becomes "sem mensagem".
std::string failureMessage(const std::string& standardError) {
  const std::string first = standardError.substr(0, standardError.find('\n'));
  const bool namespaces = first.find("namespace") != std::string::npos || first.find("uid map") != std::string::npos ||
                          first.find("No permissions") != std::string::npos;
  if (namespaces) return std::string(noUserNamespacesMessage);
  return "O sandbox não pode iniciar: o bubblewrap falhou (" + (first.empty() ? std::string("sem mensagem") : first) +
         ").";
}

// Called only after the ready prefix was seen, so the substr stays in range. A body that is not a
// JSON object leaves the outcome untouched; non-object file entries are skipped and missing keys
// give empty strings or false.
void readReport(const std::string& captured, SandboxOutcome& outcome) {
  const std::string_view body = std::string_view(captured).substr(readyLine.size());
  const auto document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return;
  for (const auto& file : document.value("arquivos", nlohmann::json::array())) {
    if (!file.is_object()) continue;
    outcome.files.push_back(
        {file.value("caminho", std::string()), file.value("mudanca", std::string()), file.value("binario", false)});
  }
  outcome.diff = document.value("diff", std::string());
  outcome.reportCut = document.value("cortado", false);
}

class FilteringProxyHandle final : public ProxyHandle {
 public:
  // Owns the running proxy, so run can let go of it by resetting a single ProxyHandle pointer.
  explicit FilteringProxyHandle(std::unique_ptr<proxy::FilteringProxy> running) : running_(std::move(running)) {}

 private:
  std::unique_ptr<proxy::FilteringProxy> running_;
};

}  // namespace

// Returns a starter that run calls with a socket path; the proxy listens on that Unix socket,
// applies the policy and hands each refused host:port to the refused callback.
ProxyStarter filteringProxy(proxy::NameMap mapName) {
  return
      [mapName](const std::string& socketPath, proxy::Policy policy,
                std::function<void(std::string)> refused) -> std::expected<std::unique_ptr<ProxyHandle>, std::string> {
        proxy::Options options;
        options.listenOn = proxy::UnixSocketPath{socketPath};
        options.policy = std::move(policy);
        options.mapName = mapName;
        options.onRefused = [refused = std::move(refused)](const std::string& hostPort) { refused(hostPort); };
        auto started = proxy::FilteringProxy::start(std::move(options));
        if (!started) return std::unexpected(started.error().message);
        return std::make_unique<FilteringProxyHandle>(std::move(*started));
      };
}

proxy::Policy policyFor(AgentID agent, const std::vector<Endpoint>& allowed) {
  // ollama with at least one endpoint is pinned to the first one; every other case, including
  // ollama with none, uses an allow list of all endpoints.
  if (agent == AgentID::ollama && !allowed.empty()) return proxy::FixedTargetPolicy{allowed.front()};
  return proxy::AllowListPolicy{allowed};
}

// Looks next to the running executable, trying the libexec location and then the same directory.
// If neither is executable it still returns the libexec path, so unavailability reports it as
// missing. An unreadable /proc/self/exe gives an empty string, which executable rejects.
std::string defaultInitProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path directory = self.parent_path();
  for (const fs::path& candidate :
       {directory / ".." / "libexec" / "kestrova" / "kestrova-sandbox-init", directory / "kestrova-sandbox-init"}) {
    if (executable(candidate.string())) return candidate.lexically_normal().string();
  }
  return (directory / ".." / "libexec" / "kestrova" / "kestrova-sandbox-init").lexically_normal().string();
}

std::optional<std::string> unavailability(const SandboxSettings& settings) {
  if (!executable(settings.bubblewrap)) return std::string(missingBubblewrapMessage);
  const std::string init = settings.initProgram.empty() ? defaultInitProgram() : settings.initProgram;
  if (!executable(init)) return std::string(missingInitMessage);
  // A 0 in either setting turns off user namespaces for this check; the second is read only for
  // non-root, and a missing file counts as allowed.
  if (numberIn("/proc/sys/user/max_user_namespaces").value_or(1) == 0) return std::string(noUserNamespacesMessage);
  if (::geteuid() != 0 && numberIn("/proc/sys/kernel/unprivileged_userns_clone").value_or(1) == 0) {
    return std::string(noUserNamespacesMessage);
  }
  return std::nullopt;
}

// Runs /usr/bin/true with the proxy starter cleared so no proxy starts; any run error is returned
// as is, and a nonzero exit becomes its own message.
std::optional<std::string> probe(const SandboxSettings& settings) {
  SandboxSettings quiet = settings;
  quiet.proxy = {};
  SandboxRequest request;
  request.program = "/usr/bin/true";
  request.timeoutSeconds = 10;
  const auto outcome = run(request, quiet);
  if (!outcome) return outcome.error();
  if (outcome->exitCode != 0) {
    return "O sandbox não pode iniciar: um programa de teste terminou com o código " +
           std::to_string(outcome->exitCode) + ".";
  }
  return std::nullopt;
}

std::expected<SandboxOutcome, std::string> run(const SandboxRequest& request, const SandboxSettings& settings) {
  if (auto why = unavailability(settings)) return std::unexpected(*why);
  const Redactor redactor{request.providerKey ? std::vector<std::string>{*request.providerKey}
                                              : std::vector<std::string>{}};

  auto seccomp = SeccompFilter::programDescriptor();
  if (!seccomp) return std::unexpected(seccomp.error());
  const Closer seccompCloser{*seccomp};

  // The key goes through a pipe, never a command line or bubblewrap's
  // environment; it is small enough for the pipe's buffer.
  int keyPipe[2] = {-1, -1};
  // O_CLOEXEC keeps both ends out of other children; the read end reaches bubblewrap only through
  // passedDescriptors.
  if (::pipe2(keyPipe, O_CLOEXEC) != 0)
    return std::unexpected(std::string("O sandbox não pode iniciar: sem descritores."));
  const Closer keyRead{keyPipe[0]};
  {
    // The write end closes when this block ends, before the child starts, so the reader sees end
    // of file right after the key.
    const Closer keyWrite{keyPipe[1]};
    if (request.providerKey) {
      const std::string& key = *request.providerKey;
      if (::write(keyPipe[1], key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
        return std::unexpected(std::string("O sandbox não pode iniciar: a chave do provedor não pôde ser entregue."));
      }
    }
  }

  std::mutex refusedLock;
  std::vector<std::string> refused;
  ScratchDirectory scratch;
  std::unique_ptr<ProxyHandle> proxy;
  std::optional<std::string> socketPath;
  if (settings.proxy) {
    // The socket directory goes under XDG_RUNTIME_DIR when it is set, else the temp directory, and
    // mkdtemp is retried in the temp directory if the first place fails.
    const std::string base = environmentValue("XDG_RUNTIME_DIR").value_or(fs::temp_directory_path().string());
    std::string pattern = base + "/kestrova-sandbox-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      pattern = fs::temp_directory_path().string() + "/kestrova-sandbox-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) {
        return std::unexpected(std::string("O sandbox não pode iniciar: sem pasta temporária para o proxy."));
      }
    }
    scratch.path = pattern;
    socketPath = (scratch.path / "proxy.sock").string();
    // Runs on the proxy's side: each refused endpoint is stored under refusedLock, then reported
    // with refusedConnectionPrefix to the request's callback outside the lock.
    auto started = settings.proxy(*socketPath, policyFor(request.agent, request.allowedEndpoints),
                                  [&, callback = request.connectionRefused](std::string endpoint) {
                                    {
                                      std::lock_guard lock(refusedLock);
                                      refused.push_back(endpoint);
                                    }
                                    if (callback) callback(std::string(refusedConnectionPrefix) + endpoint);
                                  });
    if (!started)
      return std::unexpected("O sandbox não pode iniciar: o proxy de rede não abriu (" + started.error() + ").");
    proxy = std::move(*started);
  }

  Layout layout;
  layout.bubblewrap = settings.bubblewrap;
  layout.initProgram = settings.initProgram.empty() ? defaultInitProgram() : settings.initProgram;
  layout.agent = request.agent;
  layout.program = request.program;
  layout.arguments = request.arguments;
  layout.projectFolder = request.projectFolder;
  layout.proxySocket = socketPath;
  layout.seccompDescriptor = seccompChildDescriptor;
  // Without a key the descriptor is -1, which makes command leave out the key options.
  layout.keyDescriptor = request.providerKey ? keyChildDescriptor : -1;
  layout.reportDescriptor = reportChildDescriptor;
  layout.workBytes = settings.workBytes;
  layout.homeBytes = settings.homeBytes;
  layout.tmpBytes = settings.tmpBytes;
  // LANG and TERM are passed through plain in environment(); HOME only steers which install trees
  // are mounted.
  layout.language = environmentValue("LANG");
  layout.terminal = environmentValue("TERM");
  layout.hostHome = environmentValue("HOME");

  const ProcessInvocation invocation{settings.bubblewrap, command(layout), std::nullopt, {}};
  ProcessRunner::StreamOptions options;
  options.timeoutSeconds = request.timeoutSeconds;
  options.streamLimitBytes = settings.streamLimitBytes;
  options.cancel = request.cancel;
  options.standardInputNull = true;
  options.searchPath = false;
  // bubblewrap itself runs with a fixed PATH and no path search, since its executable path is
  // given.
  options.environment = std::map<std::string, std::string>{{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
  options.passedDescriptors = {{*seccomp, seccompChildDescriptor}};
  if (request.providerKey) options.passedDescriptors.push_back({keyPipe[0], keyChildDescriptor});
  options.capturedDescriptors = {reportChildDescriptor};
  options.capturedLimitBytes = reportLimitBytes;
  if (request.outputLine) {
    options.outputLine = [&](std::string_view line) { request.outputLine(redactor.scrub(line)); };
  }
  if (request.errorLine) {
    // bubblewrap's own complaints become the error of the run, not tool output.
    options.errorLine = [&](std::string_view line) {
      if (!line.starts_with("bwrap: ")) request.errorLine(redactor.scrub(line));
    };
  }
  const std::vector<std::string> secrets =
      request.providerKey ? std::vector<std::string>{*request.providerKey} : std::vector<std::string>{};
  auto streamed = ProcessRunner::stream(invocation, secrets, options);
  // The proxy is released as soon as streaming ends, whether or not it succeeded.
  proxy.reset();
  if (!streamed) {
    // An AgentDispatchError carries its own message; any other failure holds an error_code.
    if (const auto* refusal = std::get_if<AgentDispatchError>(&streamed.error()))
      return std::unexpected(refusal->message());
    return std::unexpected("O sandbox não pode iniciar: " + std::get<std::error_code>(streamed.error()).message() +
                           ".");
  }
  const std::string& report = streamed->captured.front();
  // Without the ready line the init helper never started. After a normal exit that is a bubblewrap
  // failure, explained from its stderr; after a timeout or cancel the outcome is still returned,
  // with no report.
  const bool started = report.starts_with(readyLine);
  if (!started && streamed->ending == ProcessRunner::RunEnding::exited) {
    return std::unexpected(failureMessage(streamed->standardError));
  }

  SandboxOutcome outcome;
  outcome.exitCode = streamed->exitCode;
  outcome.ending = streamed->ending;
  outcome.standardOutput = redactor.scrub(streamed->standardOutput);
  outcome.standardError = redactor.scrub(streamed->standardError);
  outcome.outputCut = streamed->outputCut;
  outcome.errorCut = streamed->errorCut;
  if (started) readReport(report, outcome);
  // The diff comes from the report written inside the sandbox, so it is scrubbed of the key like
  // the streams.
  outcome.diff = redactor.scrub(outcome.diff);
  // Taken so the copy cannot interleave with a refusal callback still appending.
  std::lock_guard lock(refusedLock);
  outcome.refusedConnections = refused;
  return outcome;
}

}  // namespace kv::sandbox
