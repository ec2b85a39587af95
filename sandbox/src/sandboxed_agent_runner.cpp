/*
 * Runs an agent call inside the sandbox and turns the result into a reply.
 * SandboxedAgentRunner::run vets the call, checks the host, resolves the tool on the search path,
 * fills a SandboxRequest and calls sandbox::run. It maps cancel, timeout and nonzero exit to
 * AgentDispatchError values and emits audit entries along the way. execute runs that on one
 * background jthread and refuses a second call while one is in flight; cancel stops the current
 * stop_source. finalAnswer pulls the answer from the tool's standard output, either from JSON
 * event lines or as plain text.
 */
#include "kv/sandbox/sandboxed_agent_runner.hpp"

#include <functional>
#include <nlohmann/json.hpp>

#include "kv/agents/agent_adapter.hpp"
#include "kv/core/hash.hpp"
#include "kv/core/process_stream.hpp"
#include "kv/core/redactor.hpp"

namespace kv::sandbox {

namespace {

using Json = nlohmann::json;

// A labelled reader that returns the answer text when an event has its shape, and nullopt
// otherwise.
struct AnswerRule {
  std::string_view id;
  std::function<std::optional<std::string>(const Json&)> read;
};

// Gives a value only when object is an object and the key holds a string; a number or nested value
// under the key gives nullopt.
std::optional<std::string> stringAt(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The events that carry a tool's answer in its JSON stream; the last one
// seen is the final answer.
const std::vector<AnswerRule>& answerRules() {
  // Shapes matched: {type: result, result}, {type: item.completed, item: {type: agent_message,
  // text}}, and {msg: {type: agent_message, message}}; when one event fits several, the later rule
  // wins.
  static const std::vector<AnswerRule> rules = {
      {"resultado",
       [](const Json& event) -> std::optional<std::string> {
         if (stringAt(event, "type") != "result") return std::nullopt;
         return stringAt(event, "result");
       }},
      {"item-mensagem",
       [](const Json& event) -> std::optional<std::string> {
         if (stringAt(event, "type") != "item.completed" || !event.contains("item")) return std::nullopt;
         if (stringAt(event["item"], "type") != "agent_message") return std::nullopt;
         return stringAt(event["item"], "text");
       }},
      {"msg-mensagem",
       [](const Json& event) -> std::optional<std::string> {
         if (!event.is_object() || !event.contains("msg")) return std::nullopt;
         if (stringAt(event["msg"], "type") != "agent_message") return std::nullopt;
         return stringAt(event["msg"], "message");
       }},
  };
  return rules;
}

// Strips only trailing \n and \r: "ok\r\n\n" becomes "ok", while trailing spaces stay.
std::string withoutTrailingBreaks(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

// Each parsed line that matches a rule overwrites the answer, so two result events "a" then "b"
// give "b". With no match, or with plain format, the whole output minus trailing breaks is
// returned.
std::string finalAnswer(std::string_view standardOutput, OutputFormat format) {
  if (format == OutputFormat::jsonEvents) {
    std::optional<std::string> answer;
    std::size_t start = 0;
    while (start < standardOutput.size()) {
      // On the last line find returns npos and min turns it into the end; start then passes the
      // size and the loop stops.
      const std::size_t end = std::min(standardOutput.find('\n', start), standardOutput.size());
      const std::string_view line = standardOutput.substr(start, end - start);
      // Every event is an object: any other line (a tool's plain progress
      // text) is passed over without building a parse error for it.
      const auto first = line.find_first_not_of(" \t\r");
      // Parsing with exceptions off yields a discarded value for malformed JSON, so a broken
      // object line is skipped like plain text.
      const auto event = first != std::string_view::npos && line[first] == '{' ? Json::parse(line, nullptr, false)
                                                                               : Json(Json::value_t::discarded);
      if (!event.is_discarded()) {
        for (const auto& rule : answerRules()) {
          if (auto text = rule.read(event)) answer = std::move(text);
        }
      }
      start = end + 1;
    }
    if (answer) return *answer;
  }
  return withoutTrailingBreaks(standardOutput);
}

std::expected<std::string, std::string> resolveTool(std::string_view executable,
                                                    const std::optional<std::string>& searchPath) {
  // Any name containing a slash is refused; only bare names are looked up.
  if (executable.find('/') != std::string_view::npos) {
    return std::unexpected("O sandbox só inicia ferramentas achadas no PATH, não " + std::string(executable) + ".");
  }
  auto found = ProcessRunner::resolvedExecutable(std::string(executable), searchPath);
  if (!found) {
    return std::unexpected("O sandbox não pode iniciar: a ferramenta " + std::string(executable) +
                           " não está instalada (não foi encontrada no PATH).");
  }
  return *found;
}

// One entry per AgentID in EnumTraits order, holding the resolved path or nullopt when the tool is
// not found.
std::vector<ToolPresence> installedTools(const std::optional<std::string>& searchPath) {
  std::vector<ToolPresence> result;
  for (const auto& [agent, name] : EnumTraits<AgentID>::entries) {
    const auto found = ProcessRunner::resolvedExecutable(std::string(AgentAdapter::executable(agent)), searchPath);
    result.push_back({agent, found ? std::optional<std::string>(*found) : std::nullopt});
  }
  return result;
}

SandboxedAgentRunner::SandboxedAgentRunner(Options options) : options_(std::move(options)) {}

SandboxedAgentRunner::~SandboxedAgentRunner() {
  // Requesting stop first lets a running call end early through the token it passed to
  // sandbox::run.
  cancel();
  // The jthread joins here, after the run has ended its sandbox.
}

void SandboxedAgentRunner::cancel() {
  // Stops whichever source is current; execute installs a fresh one per call, so a cancel between
  // calls does not affect the next one.
  std::lock_guard guard(lock_);
  stop_.request_stop();
}

std::expected<SandboxedRun, AgentDispatchError> SandboxedAgentRunner::run(const AgentCall& call) {
  const auto refuse = [](std::string message) {
    return std::unexpected(AgentDispatchError::message(std::move(message)));
  };
  const Redactor redactor{options_.providerKey ? std::vector<std::string>{*options_.providerKey}
                                               : std::vector<std::string>{}};
  const ProcessInvocation invocation = sandboxedInvocation(call);
  // Vetting, host checks and tool lookup all come before any audit entry, so a refused call leaves
  // no start record.
  if (auto verdict = vet(call, invocation, redactor.secrets); !verdict) return std::unexpected(verdict.error());
  if (auto why = unavailability(options_.settings)) return refuse(*why);
  const auto program = resolveTool(invocation.executable, options_.searchPath);
  if (!program) return refuse(program.error());

  std::stop_token token;
  {
    std::lock_guard guard(lock_);
    // Copied under the lock because execute may replace stop_.
    token = stop_.get_token();
  }
  SandboxRequest request;
  request.agent = call.agent;
  request.program = *program;
  request.arguments = invocation.arguments;
  request.projectFolder = options_.projectFolder;
  request.allowedEndpoints = allowedEndpoints(call.agent, options_.extraEndpoints);
  request.providerKey = options_.providerKey;
  request.timeoutSeconds = options_.timeoutSeconds;
  request.cancel = token;
  request.outputLine = options_.outputLine;
  request.errorLine = options_.errorLine;
  request.connectionRefused = options_.notice;

  // Subjects are scrubbed of the key before reaching the audit sink.
  const auto emit = [&](std::string_view action, std::string subject) {
    if (options_.audit) options_.audit({std::string(action), redactor.scrub(subject)});
  };
  if (options_.notice) options_.notice(KVLog::line(invocation.publicDescription(), redactor));
  emit(startAction, options_.stepID);
  auto outcome = sandbox::run(request, options_.settings);
  if (!outcome) {
    emit(failAction, options_.stepID + " · " + outcome.error());
    return refuse(redactor.scrub(outcome.error()));
  }
  // Cancel and timeout are errors even though sandbox::run returned an outcome; only a clean exit
  // with code 0 yields a reply.
  switch (outcome->ending) {
    case ProcessRunner::RunEnding::cancelled:
      emit(cancelAction, options_.stepID);
      return refuse(std::string(cancelledMessage));
    case ProcessRunner::RunEnding::timedOut:
      emit(failAction, options_.stepID + " · " + std::string(timedOutMessage));
      return refuse(std::string(timedOutMessage));
    case ProcessRunner::RunEnding::exited: break;
  }
  if (outcome->exitCode != 0) {
    const std::string message = "O agente terminou com o código " + std::to_string(outcome->exitCode) + ".";
    emit(failAction, options_.stepID + " · " + message);
    return refuse(message);
  }
  SandboxedRun result;
  result.exitCode = outcome->exitCode;
  // The digest covers the output as sandbox::run already scrubbed it.
  result.outputDigest = KVHash::sha256Hex(outcome->standardOutput);
  result.reply = {finalAnswer(outcome->standardOutput, outputFormat(call)), std::string(transport)};
  result.files = std::move(outcome->files);
  result.diff = std::move(outcome->diff);
  result.reportCut = outcome->reportCut;
  result.refusedConnections = std::move(outcome->refusedConnections);
  emit(completeAction,
       options_.stepID + " · código " + std::to_string(result.exitCode) + " · sha256 " + result.outputDigest);
  return result;
}

void SandboxedAgentRunner::execute(AgentCall call, Completion completion) {
  std::lock_guard guard(lock_);
  // One call at a time: a second call gets busyMessage through its completion, and the running
  // worker is left alone.
  if (running_) {
    if (completion) completion(std::unexpected(AgentDispatchError::message(std::string(busyMessage))));
    return;
  }
  // The previous worker has finished its run; only its thread is left.
  if (worker_.joinable()) worker_.join();
  // A fresh stop_source per call, so an earlier cancel does not stop this one.
  stop_ = std::stop_source();
  running_ = true;
  // The worker runs the call and then the completion on its own thread, passing on only the reply
  // or the error; running_ is cleared before the completion is called.
  worker_ = std::jthread([this, call = std::move(call), completion = std::move(completion)] {
    auto result = run(call);
    running_ = false;
    if (!completion) return;
    if (result)
      completion(std::move(result->reply));
    else
      completion(std::unexpected(result.error()));
  });
}

}  // namespace kv::sandbox
