#pragma once
// The second AgentExecuting: starts the agent's own tool, found on the search
// path, inside the sandbox, streams its lines, and answers with its final
// answer and what it wrote. It never starts anything outside the sandbox.
//
// Audit: the runner reports audit-ready events (action and subject) through a
// callback; the caller appends them to its audit log on its own thread
// (AuditLog::appending), as it does for every other audited action.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kv/agents/agent_call.hpp"
#include "kv/sandbox/sandbox_session.hpp"

namespace kv::sandbox {

struct AgentRunEvent {
  std::string action;  // "agente.iniciar", "agente.concluir", "agente.cancelar", "agente.falhar"
  std::string subject;
  bool operator==(const AgentRunEvent&) const = default;
};

inline constexpr std::string_view startAction = "agente.iniciar";
inline constexpr std::string_view completeAction = "agente.concluir";
inline constexpr std::string_view cancelAction = "agente.cancelar";
inline constexpr std::string_view failAction = "agente.falhar";

inline constexpr std::string_view cancelledMessage = "O passo foi cancelado e o sandbox encerrado.";
inline constexpr std::string_view busyMessage = "Um passo já está em execução.";
inline constexpr std::string_view timedOutMessage = "O agente passou de 10 minutos; o sandbox foi encerrado.";

// Everything a finished run leaves: the reply (its text is the tool's final
// answer, transport "sandbox") and what the tool wrote in its working copy.
struct SandboxedRun {
  AgentReply reply;
  std::int32_t exitCode = 0;
  std::string outputDigest;  // SHA-256 of the (redacted) standard output
  std::vector<FileChange> files;
  std::string diff;
  bool reportCut = false;
  std::vector<std::string> refusedConnections;
};

// The tool's final answer: for JSON event streams the last answer event
// ("result" events, agent messages), otherwise the whole output without its
// trailing line breaks.
std::string finalAnswer(std::string_view standardOutput, OutputFormat format);

class SandboxedAgentRunner final : public AgentExecuting {
 public:
  static constexpr std::string_view transport = "sandbox";

  struct Options {
    SandboxSettings settings;
    std::optional<std::string> projectFolder;
    // Added to the agent's endpoint table for this runner.
    std::vector<Endpoint> extraEndpoints;
    std::optional<std::string> providerKey;
    // Subject of the audit events.
    std::string stepID;
    double timeoutSeconds = defaultTimeoutSeconds;
    // Where the tool is looked up; absent = this process's PATH. Only
    // absolute entries count, never the working directory.
    std::optional<std::string> searchPath;
    // All called on the thread that runs the tool, already redacted.
    std::function<void(std::string_view)> outputLine;
    std::function<void(std::string_view)> errorLine;
    // "Conexão recusada: host:porta" and the invocation's public description.
    std::function<void(const std::string&)> notice;
    std::function<void(const AgentRunEvent&)> audit;
  };

  explicit SandboxedAgentRunner(Options options);
  // Cancels a run still going and waits for it.
  ~SandboxedAgentRunner() override;
  SandboxedAgentRunner(const SandboxedAgentRunner&) = delete;
  SandboxedAgentRunner& operator=(const SandboxedAgentRunner&) = delete;

  // Vets the call's sandboxed command line and runs it on a thread of its
  // own; the completion runs there, exactly once. One run at a time: a
  // second call while one runs completes at once with a refusal.
  void execute(AgentCall call, Completion completion) override;
  // From any thread: ends the whole sandbox of the current run.
  void cancel();

  // The same run on the calling thread, with the details the reply leaves out.
  [[nodiscard]] std::expected<SandboxedRun, AgentDispatchError> run(const AgentCall& call);

 private:
  Options options_;
  std::mutex lock_;
  std::stop_source stop_;
  std::atomic<bool> running_ = false;
  std::jthread worker_;
};

struct ToolPresence {
  AgentID agent = AgentID::cursor;
  std::optional<std::string> path;  // absent: not installed
  bool operator==(const ToolPresence&) const = default;
};

// The six tools, in agent order, looked up on the search path (absolute
// entries only; absent = this process's PATH).
std::vector<ToolPresence> installedTools(const std::optional<std::string>& searchPath = std::nullopt);

// Why the agent's tool cannot run here, or its path on the search path.
[[nodiscard]] std::expected<std::string, std::string> resolveTool(std::string_view executable,
                                                                  const std::optional<std::string>& searchPath);

}  // namespace kv::sandbox
