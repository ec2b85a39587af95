/*
 * Table-driven tests for CommandRouter::route, which maps one typed line, plus an optional
 * preferred agent, to an ActionKind value. Lines are trimmed first. Plain text goes to the
 * preferred agent, or the default one, with capability ask. A leading slash selects a command
 * whose name is matched case-insensitively, with English and Portuguese aliases for the same
 * action. Problems are returned as Unknown carrying a user-facing message rather than thrown. Each
 * instantiation groups one family of commands.
 */
#include "kv/agents/command_router.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

using namespace action;

// One row holds the raw line, the action it must produce and the preference passed with it;
// preference defaults to none, so most rows exercise the default agent.
struct RouteCase {
  std::string line;
  ActionKind expected;
  std::optional<AgentID> preference = std::nullopt;
};

// Lets gtest name a failing parameter by its quoted line instead of dumping the struct's bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class RouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTable, RoutesTheLineToItsAction) {
  const auto& c = GetParam();
  EXPECT_EQ(CommandRouter::route(c.line, c.preference), c.expected);
}

// Shared usage message returned for every /usar argument that is not a known agent or an auto
// form.
const std::string usoUsar = "Use /usar auto ou um destes: cursor, copilot, claude, grok, codex, ollama.";

// Whitespace-only lines, including a Unicode em space (U+2003), count as empty. Plain text is
// trimmed at both ends but keeps inner newlines, and goes to AgentID::cursor unless a preference
// redirects it.
INSTANTIATE_TEST_SUITE_P(
    EmptyAndPlainText, RouteTable,
    ::testing::Values(RouteCase{"", Unknown{"Digite um comando ou um pedido."}},
                      RouteCase{"   \n", Unknown{"Digite um comando ou um pedido."}},
                      RouteCase{"\t\u2003\r\n", Unknown{"Digite um comando ou um pedido."}},
                      RouteCase{"  Resuma o caso \n", Agent{AgentID::cursor, "Resuma o caso", AgentCapability::ask}},
                      RouteCase{"Resuma o caso", Agent{AgentID::grok, "Resuma o caso", AgentCapability::ask},
                                AgentID::grok},
                      RouteCase{"linha 1\nlinha 2", Agent{AgentID::cursor, "linha 1\nlinha 2", AgentCapability::ask}}));

// Command names are lowercased before lookup, non-ASCII letters included, and the lowered name
// appears in the not-found message. Extra words after argument-less commands such as /help or
// /aprovar are ignored, while /vps is refused with or without arguments.
INSTANTIATE_TEST_SUITE_P(
    UnknownCommandsAndLetterCase, RouteTable,
    ::testing::Values(RouteCase{"/", Unknown{"Comando / não existe. Use /ajuda."}},
                      RouteCase{"/Foo bar", Unknown{"Comando /foo não existe. Use /ajuda."}},
                      RouteCase{"/ÉGUA", Unknown{"Comando /égua não existe. Use /ajuda."}}, RouteCase{"/AJUDA", Help{}},
                      RouteCase{"/help me", Help{}}, RouteCase{"/status", Status{}}, RouteCase{"/agents", ListAgents{}},
                      RouteCase{"/aprovar agora", Approve{}}, RouteCase{"/DENY", Deny{}}, RouteCase{"/recusar", Deny{}},
                      RouteCase{"/navegador x", ShowBrowser{}},
                      RouteCase{"/vps deploy", Unknown{"Kestrova v1 não opera VPS nem faz deploy."}},
                      RouteCase{"/vps", Unknown{"Kestrova v1 não opera VPS nem faz deploy."}}));

// Whitespace after the slash is skipped, so "/ cursor" still reaches the cursor command. The
// plano/plan and implementar/implement sub-verbs match in any case, and only one separating space
// is consumed, so "plan  dois" keeps a leading space. Any other first word starts the request
// itself, with capability ask.
INSTANTIATE_TEST_SUITE_P(
    Cursor, RouteTable,
    ::testing::Values(
        RouteCase{"/ cursor", Unknown{"Use /cursor plano, /cursor implementar ou /cursor <pedido>."}},
        RouteCase{"/cursor", Unknown{"Use /cursor plano, /cursor implementar ou /cursor <pedido>."}},
        RouteCase{"/CURSOR PLANO Ajuste X", Agent{AgentID::cursor, "Ajuste X", AgentCapability::plan}},
        RouteCase{"/cursor plan  dois espaços", Agent{AgentID::cursor, " dois espaços", AgentCapability::plan}},
        RouteCase{"/cursor ajuste o menu", Agent{AgentID::cursor, "ajuste o menu", AgentCapability::ask}},
        RouteCase{"/cursor plano", Unknown{"Falta o pedido do Cursor."}},
        RouteCase{"/cursor implementar", Unknown{"Falta o pedido de implementação."}},
        RouteCase{"/cursor implement o login", Agent{AgentID::cursor, "o login", AgentCapability::implement}}));

// Each remaining agent command has a fixed capability: /claude plan, /copilot and /grok review,
// /codex and /ollama ask. Here the text is trimmed on both sides. Missing or whitespace-only text
// gives a message naming the command.
INSTANTIATE_TEST_SUITE_P(
    OtherAgents, RouteTable,
    ::testing::Values(RouteCase{"/claude revise isto", Agent{AgentID::claude, "revise isto", AgentCapability::plan}},
                      RouteCase{"/copilot", Unknown{"Falta o texto depois de /copilot."}},
                      RouteCase{"/copilot \t ", Unknown{"Falta o texto depois de /copilot."}},
                      RouteCase{"/Copilot  revise\t", Agent{AgentID::copilot, "revise", AgentCapability::review}},
                      RouteCase{"/claude", Unknown{"Falta o texto depois de /claude."}},
                      RouteCase{"/grok", Unknown{"Falta o texto depois de /grok."}},
                      RouteCase{"/grok veja", Agent{AgentID::grok, "veja", AgentCapability::review}},
                      RouteCase{"/codex", Unknown{"Falta o texto depois de /codex."}},
                      RouteCase{"/codex x", Agent{AgentID::codex, "x", AgentCapability::ask}},
                      RouteCase{"/ollama", Unknown{"Falta o texto depois de /ollama."}},
                      RouteCase{"/ollama y", Agent{AgentID::ollama, "y", AgentCapability::ask}}));

// /usar with no argument, "auto", or "automático" with or without the accent clears the
// preference. An agent name matches in any case, but an unknown name or any extra word is refused.
INSTANTIATE_TEST_SUITE_P(Preference, RouteTable,
                         ::testing::Values(RouteCase{"/usar", SetPreference{std::nullopt}},
                                           RouteCase{"/usar AUTO", SetPreference{std::nullopt}},
                                           RouteCase{"/usar automático", SetPreference{std::nullopt}},
                                           RouteCase{"/usar Automatico", SetPreference{std::nullopt}},
                                           RouteCase{"/usar Claude", SetPreference{AgentID::claude}},
                                           RouteCase{"/usar gpt", Unknown{usoUsar}},
                                           RouteCase{"/usar claude agora", Unknown{usoUsar}}));

// /fluxo and /workflow are aliases. No argument or a list verb shows status, retomar resumes and
// cancel cancels. Planejar/plan starts the planejar-implementar-revisar definition and offline
// starts local, and both need a request. Any other verb gets the full usage message.
INSTANTIATE_TEST_SUITE_P(
    Workflow, RouteTable,
    ::testing::Values(RouteCase{"/fluxo", Status{}}, RouteCase{"/fluxo lista", Status{}},
                      RouteCase{"/workflow LIST", Status{}}, RouteCase{"/fluxo retomar", ResumeWorkflow{}},
                      RouteCase{"/fluxo cancel", CancelWorkflow{}},
                      RouteCase{"/fluxo planejar", Unknown{"O fluxo precisa de um pedido."}},
                      RouteCase{"/fluxo planejar ajustar o shell macOS",
                                StartWorkflow{"planejar-implementar-revisar", "ajustar o shell macOS"}},
                      RouteCase{"/fluxo Plan X", StartWorkflow{"planejar-implementar-revisar", "X"}},
                      RouteCase{"/workflow offline corrigir login", StartWorkflow{"local", "corrigir login"}},
                      RouteCase{"/fluxo local", Unknown{"O fluxo precisa de um pedido."}},
                      RouteCase{"/fluxo rodar x",
                                Unknown{"Fluxo desconhecido. Use /fluxo planejar <pedido>, /fluxo local <pedido>, "
                                        "/fluxo retomar ou /fluxo cancelar."}}));

// /dovu trims its briefing and refuses an empty one. /remoto and /remote accept no verb, status,
// ligar/on or desligar/off in any case, but never a second word.
INSTANTIATE_TEST_SUITE_P(DovuAndRemote, RouteTable,
                         ::testing::Values(RouteCase{"/dovu", Unknown{"Falta o briefing do DOVU."}},
                                           RouteCase{"/dovu  App de notas ", Dovu{"App de notas"}},
                                           RouteCase{"/remoto", Remote{RemoteVerb::status}},
                                           RouteCase{"/remoto STATUS", Remote{RemoteVerb::status}},
                                           RouteCase{"/remoto ligar", Remote{RemoteVerb::ligar}},
                                           RouteCase{"/remote on", Remote{RemoteVerb::ligar}},
                                           RouteCase{"/remote OFF", Remote{RemoteVerb::desligar}},
                                           RouteCase{"/remoto ligar agora",
                                                     Unknown{"Use /remoto, /remoto ligar ou /remoto desligar."}}));

// The mailbox id is lowercased. A hyphen with a digit is accepted, but a leading hyphen or an
// underscore is refused. 64 characters pass and 65 fail. As with the cursor sub-verbs, only one
// space after the id is consumed. An id without text, or no id at all, gets the usage message.
INSTANTIATE_TEST_SUITE_P(
    Mailbox, RouteTable,
    ::testing::Values(RouteCase{"/caixa Copilot-2 revise", Mailbox{"copilot-2", "revise"}},
                      RouteCase{"/mailbox a  dois", Mailbox{"a", " dois"}},
                      RouteCase{"/caixa -x oi", Unknown{"Identificador de caixa inválido."}},
                      RouteCase{"/caixa " + std::string(65, 'a') + " oi", Unknown{"Identificador de caixa inválido."}},
                      RouteCase{"/caixa " + std::string(64, 'a') + " oi", Mailbox{std::string(64, 'a'), "oi"}},
                      RouteCase{"/caixa agente_1 oi", Unknown{"Identificador de caixa inválido."}},
                      RouteCase{"/caixa copilot", Unknown{"Use /caixa <agente> <texto>."}},
                      RouteCase{"/caixa", Unknown{"Use /caixa <agente> <texto>."}}));

// Raw values parse only from their exact lowercase text. There are six agents, and the first case
// is also defaultAgent.
TEST(AgentIdentity, BuiltOnlyFromTheExactLowerCaseRawValue) {
  EXPECT_EQ(fromRaw<AgentID>("claude"), AgentID::claude);
  EXPECT_EQ(fromRaw<AgentID>("Cursor"), std::nullopt);
  EXPECT_EQ(fromRaw<AgentCapability>("Plan"), std::nullopt);
  const auto all = allCases<AgentID>();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all.front(), AgentID::cursor);
  EXPECT_EQ(defaultAgent, AgentID::cursor);
  EXPECT_EQ(title(AgentID::copilot), "Copilot");
  EXPECT_EQ(rawValue(AgentCapability::implement), "implement");
}

// Invalid UTF-8 in a command name becomes one U+FFFD per bad byte, so the message is still valid
// text. A 200000-character plain line is routed whole.
TEST(RouterRobustness, InvalidUtf8AndHugeLinesStayUnknownOrAgent) {
  const ActionKind replaced = Unknown{"Comando /\xEF\xBF\xBD\xEF\xBF\xBD não existe. Use /ajuda."};
  EXPECT_EQ(CommandRouter::route("/\xFF\xFE"), replaced);
  const std::string huge(200000, 'x');
  const ActionKind plain = Agent{AgentID::cursor, huge, AgentCapability::ask};
  EXPECT_EQ(CommandRouter::route(huge), plain);
}

}  // namespace
}  // namespace kv
