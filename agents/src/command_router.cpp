/*
 * Turns one line the user typed into an action value and executes nothing. Text that does not
 * start with a slash becomes an ask to the preferred agent, or to the default one when none is
 * set. A slash line is split into a command word and the rest, and the word is matched in
 * lowercase against Portuguese and English names. Helpers for preferences, cursor, workflows,
 * remote and mailbox split the rest again. When input is missing or not recognised, they return
 * Unknown with the message to show.
 */
#include "kv/agents/command_router.hpp"

#include <array>

#include "kv/core/regex.hpp"
#include "kv/core/text.hpp"

namespace kv::CommandRouter {

namespace {

using namespace action;

// Splits at the first U+0020 after leading spaces: zero, one or two pieces.
// The second piece is everything after that one space, unchanged.
struct SplitOnce {
  std::string_view first;
  std::string_view second;
  int count = 0;
};

// For "  plano  x y" the first piece is "plano" and the second is " x y", keeping the extra space.
// Text with no space after the word, or only whitespace, gives one piece or none.
SplitOnce splitOnce(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const std::size_t space = text.find(' ', start);
  if (space == std::string_view::npos) return {text.substr(start), {}, 1};
  const std::string_view rest = text.substr(space + 1);
  // A word followed only by one space counts as a single piece with an empty second.
  if (rest.empty()) return {text.substr(start, space - start), {}, 1};
  return {text.substr(start, space - start), rest, 2};
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> options) {
  for (auto option : options) {
    if (word == option) return true;
  }
  return false;
}

// The value is lowercased and trimmed before matching, and the empty string also means automatic,
// so "/usar" alone clears the preference. An unknown name gets a message listing every agent's raw
// value, separated by commas.
ActionKind preferenceChange(std::string_view rest) {
  const std::string lowered = text::lowercased(rest);
  const std::string_view value = text::trimWhitespace(lowered);
  if (isOneOf(value, {"auto", "automatico", "automático", ""})) return SetPreference{std::nullopt};
  // Only lowercase raw values can match, because the value was already lowercased.
  if (auto agent = fromRaw<AgentID>(value)) return SetPreference{*agent};
  std::string names;
  for (AgentID agent : allCases<AgentID>()) {
    if (!names.empty()) names += ", ";
    names += rawValue(agent);
  }
  return Unknown{"Use /usar auto ou um destes: " + names + "."};
}

// Only the sub-word is lowercased; the body keeps its case. When the first word is neither a plan
// word nor an implement word, the whole rest, that word included, is sent as an ask.
ActionKind cursor(std::string_view rest) {
  const auto pieces = splitOnce(rest);
  const std::string subWord = text::lowercased(pieces.first);
  const std::string body(pieces.second);
  if (isOneOf(subWord, {"plano", "plan"})) {
    if (body.empty()) return Unknown{"Falta o pedido do Cursor."};
    return Agent{AgentID::cursor, body, AgentCapability::plan};
  }
  if (isOneOf(subWord, {"implementar", "implement"})) {
    if (body.empty()) return Unknown{"Falta o pedido de implementação."};
    return Agent{AgentID::cursor, body, AgentCapability::implement};
  }
  // The sub-word is empty only when the trimmed rest is empty, that is, "/cursor" with nothing
  // after it.
  if (subWord.empty()) return Unknown{"Use /cursor plano, /cursor implementar ou /cursor <pedido>."};
  return Agent{AgentID::cursor, std::string(rest), AgentCapability::ask};
}

// With an empty rest this shows status, the same as "/fluxo lista". Both start forms produce the
// catalog ids "planejar-implementar-revisar" and "local".
ActionKind workflow(std::string_view rest) {
  const auto pieces = splitOnce(rest);
  const std::string subWord = text::lowercased(pieces.first);
  const std::string body(pieces.second);
  if (isOneOf(subWord, {"", "lista", "list"})) return Status{};
  if (isOneOf(subWord, {"retomar", "resume"})) return ResumeWorkflow{};
  if (isOneOf(subWord, {"cancelar", "cancel"})) return CancelWorkflow{};
  if (isOneOf(subWord, {"planejar", "planejar-implementar-revisar", "plan"})) {
    if (body.empty()) return Unknown{"O fluxo precisa de um pedido."};
    return StartWorkflow{"planejar-implementar-revisar", body};
  }
  if (isOneOf(subWord, {"local", "offline"})) {
    if (body.empty()) return Unknown{"O fluxo precisa de um pedido."};
    return StartWorkflow{"local", body};
  }
  return Unknown{
      "Fluxo desconhecido. Use /fluxo planejar <pedido>, /fluxo local <pedido>, /fluxo retomar ou /fluxo "
      "cancelar."};
}

ActionKind remote(std::string_view rest) {
  // The whole rest is compared, so extra words such as "ligar agora" fall through to the usage
  // message.
  const std::string verb = text::lowercased(rest);
  if (isOneOf(verb, {"", "status"})) return Remote{RemoteVerb::status};
  if (isOneOf(verb, {"ligar", "on"})) return Remote{RemoteVerb::ligar};
  if (isOneOf(verb, {"desligar", "off"})) return Remote{RemoteVerb::desligar};
  return Unknown{"Use /remoto, /remoto ligar ou /remoto desligar."};
}

// The identifier is lowercased and must then be 1 to 64 lowercase letters, digits or hyphens, with
// no hyphen first. The text after it is kept as typed.
ActionKind mailbox(std::string_view rest) {
  static const Regex identifierShape = Regex::fixed("^[a-z0-9][a-z0-9-]{0,63}$");
  const auto pieces = splitOnce(rest);
  // Fewer than two pieces means no text came after the identifier.
  if (pieces.count != 2) return Unknown{"Use /caixa <agente> <texto>."};
  const std::string identifier = text::lowercased(pieces.first);
  if (!identifierShape.matchesWhole(identifier)) return Unknown{"Identificador de caixa inválido."};
  return Mailbox{identifier, std::string(pieces.second)};
}

// A command that needs text after it, refused with its own message when none came.
ActionKind agentWithText(std::string_view command, AgentID agent, std::string_view rest, AgentCapability capability) {
  if (rest.empty()) return Unknown{"Falta o texto depois de /" + std::string(command) + "."};
  return Agent{agent, std::string(rest), capability};
}

ActionKind slash(std::string_view line) {
  // The leading '/' is skipped. A space right after it, as in "/ ajuda", is skipped by splitOnce,
  // so the word is still found.
  const auto pieces = splitOnce(line.substr(1));
  const std::string word = text::lowercased(pieces.first);
  const std::string_view rest = text::trimWhitespace(pieces.second);

  if (isOneOf(word, {"ajuda", "help"})) return Help{};
  if (word == "status") return Status{};
  if (isOneOf(word, {"agentes", "agents"})) return ListAgents{};
  if (word == "usar") return preferenceChange(rest);
  if (word == "cursor") return cursor(rest);
  // Each agent command fixes its own capability: copilot and grok review, claude plans, and codex
  // and ollama ask.
  if (word == "copilot") return agentWithText(word, AgentID::copilot, rest, AgentCapability::review);
  if (word == "claude") return agentWithText(word, AgentID::claude, rest, AgentCapability::plan);
  if (word == "grok") return agentWithText(word, AgentID::grok, rest, AgentCapability::review);
  if (word == "codex") return agentWithText(word, AgentID::codex, rest, AgentCapability::ask);
  if (word == "ollama") return agentWithText(word, AgentID::ollama, rest, AgentCapability::ask);
  if (isOneOf(word, {"fluxo", "workflow"})) return workflow(rest);
  if (word == "dovu") {
    if (rest.empty()) return Unknown{"Falta o briefing do DOVU."};
    return Dovu{std::string(rest)};
  }
  if (isOneOf(word, {"aprovar", "approve"})) return Approve{};
  if (isOneOf(word, {"recusar", "deny"})) return Deny{};
  if (isOneOf(word, {"remoto", "remote"})) return remote(rest);
  if (word == "navegador") return ShowBrowser{};
  if (isOneOf(word, {"caixa", "mailbox"})) return mailbox(rest);
  if (word == "vps") return Unknown{"Kestrova v1 não opera VPS nem faz deploy."};
  // The message repeats the word in lowercase.
  return Unknown{"Comando /" + word + " não existe. Use /ajuda."};
}

}  // namespace

ActionKind route(std::string_view text, std::optional<AgentID> preference) {
  // Surrounding whitespace and newlines are trimmed before any check, and for a plain request the
  // whole trimmed line becomes the prompt.
  const std::string_view line = text::trimWhitespaceAndNewlines(text);
  if (line.empty()) return Unknown{"Digite um comando ou um pedido."};
  if (line.front() == '/') return slash(line);
  return Agent{preference.value_or(defaultAgent), std::string(line), AgentCapability::ask};
}

}  // namespace kv::CommandRouter
