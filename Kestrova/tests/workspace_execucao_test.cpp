// "Executar agentes de verdade" through the workspace: fake tools named like
// the agents' own on a temporary search path, started in real sandboxes.
// Where bubblewrap works (CI runs as root on Debian 12) nothing here skips.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AreaTransferencia.hpp"
#include "WorkspaceModel.hpp"
#include "aplicacao_teste.hpp"
#include "fake_tools.hpp"
#include "kv/agents/workflow.hpp"
#include "kv/core/secret_store.hpp"
#include "kv/sandbox/sandboxed_agent_runner.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;
using kv::testing::FakeWorld;

// The batches reach the model through its timer and the sandbox's probe
// through a queued call.
QCoreApplication& app() { return teste::aplicacao("workspace_execucao_test"); }

// This is the router's reply to a recognised command; while execution is off, "/fluxo retomar"
// gets it too.
const QString kReconhecido =
    QStringLiteral("Comando reconhecido. A execução de CLI continua atrás do portão de aprovação.");
// The tests search for this provider key: it must appear neither in the streamed lines nor in any
// audit subject.
constexpr const char* kChave = "chave-de-teste-cursor-0123456789";

// The plan step's answer as the cursor tool streams it, with a line on
// standard error and the provider key echoed where the screen must not show it.
const std::string kPlanoEmJson =
    "echo '{\"type\":\"system\",\"subtype\":\"init\"}'; echo \"progresso com $CURSOR_API_KEY\" >&2; "
    "echo '{\"type\":\"result\",\"result\":\"Plano do agente em três passos.\"}'";

// An in-memory clipboard. colocar takes ownership of the data and dados lends it out, so a test
// can read back what copiarDiff placed without any system clipboard.
class AreaFalsa : public AreaTransferencia {
 public:
  void colocar(std::unique_ptr<QMimeData> dados) override { dados_ = std::move(dados); }
  const QMimeData* dados() const override { return dados_.get(); }
  // limpar drops the held data, after which dados returns null.
  void limpar() override { dados_.reset(); }

 private:
  std::unique_ptr<QMimeData> dados_;
};

class WorkspaceExecucao : public ::testing::Test {
 protected:
  // The model gets its own in-memory secret store, so keys saved by one test stay within that
  // fixture. app() runs before configurar so the application object exists before the execution is
  // configured.
  WorkspaceExecucao() : model(std::make_shared<MemorySecretStore>(), nullptr) {
    app();
    configurar({});
  }

  // Every call builds a fresh configuration and hands it over whole, so a setting changed for one
  // case does not carry into the next. ajustar runs last and can override any default.
  void configurar(std::function<void(ExecucaoAgentes::Configuracao&)> ajustar) {
    ExecucaoAgentes::Configuracao configuracao;
    configuracao.ajustes.initProgram = KV_SANDBOX_INIT;
    // The search path is the fake world's bin directory, so only tools the test installs there can
    // be found.
    configuracao.caminhoBusca = world.bin.string();
    configuracao.limiteSegundos = 60;
    if (ajustar) ajustar(configuracao);
    execucao().configurar(std::move(configuracao));
  }
  ExecucaoAgentes& execucao() { return *model.execucao(); }
  void enviar(const QString& linha) {
    model.setComando(linha);
    model.enviarComando();
  }
  void abrirFluxo() {
    // Consent is given first because without it the plan request is refused and no run opens. The
    // ASSERT below, being inside a void helper, ends only this helper on failure, not the calling
    // test.
    model.setAutorizaTrecho(true);
    enviar(QStringLiteral("/fluxo planejar ajustar o painel de doses"));
    ASSERT_EQ(model.fase(), "aguardando aprovação do passo 1");
  }
  // Waits for the run started by the last approval to end.
  void esperarFim() {
    // qWaitFor keeps processing events while it polls, which lets the timer batches and queued
    // calls carry the run to its end; it gives up after 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !execucao().executando(); }, 30000)) << "the run never ended";
  }
  // Matches a substring against the lines the panel holds at the moment of the call.
  bool temLinha(const QString& trecho) {
    const QStringList linhas = execucao().linhas();
    return std::any_of(linhas.begin(), linhas.end(), [&](const QString& l) { return l.contains(trecho); });
  }
  // Returns the audit action names that start with prefixo, in trail order; an empty prefix
  // returns every action.
  std::vector<std::string> acoes(std::string_view prefixo) const {
    std::vector<std::string> saida;
    for (const auto& evento : model.auditoria())
      if (evento.action.starts_with(prefixo)) saida.push_back(evento.action);
    return saida;
  }

  // world is declared before model, so it is constructed first and lives as long as the fixture.
  FakeWorld world;
  WorkspaceModel model;
};

TEST_F(WorkspaceExecucao, OffAtStartTheApprovalStaysALocalDraft) {
  // A fake cursor tool is installed, yet execution starts inactive, so approval records a local
  // draft and calls no tool.
  world.install(AgentID::cursor, "echo rodou");
  EXPECT_FALSE(execucao().ativa());
  abrirFluxo();
  EXPECT_TRUE(execucao().cartao().isEmpty()) << "no sandbox card while off";
  model.aprovarPasso();
  EXPECT_EQ(model.transcricao(), "Passo 1 registrado em modo local. Nenhum agente externo foi chamado.");
  ASSERT_EQ(model.fluxo()->outputs.size(), 1u);
  EXPECT_TRUE(model.fluxo()->outputs[0].starts_with("Rascunho local de Cursor, sem CLI: "));
  EXPECT_FALSE(execucao().executando());
  // processEvents lets any pending batch arrive before the check that no lines were streamed.
  QCoreApplication::processEvents();
  EXPECT_TRUE(execucao().linhas().isEmpty());
  // While off, no "agente." action reaches the trail.
  EXPECT_TRUE(acoes("agente.").empty());
  enviar(QStringLiteral("/fluxo retomar"));
  EXPECT_EQ(model.transcricao(), kReconhecido) << "off, the command keeps its reply";
}

TEST_F(WorkspaceExecucao, TheAgentsScreenListsTheToolsOnTheSearchPathAndTheSandbox) {
  world.install(AgentID::cursor, "true");
  world.install(AgentID::ollama, "true");
  // verificarAmbiente checks asynchronously, and verificado turns true only once the check has
  // finished.
  execucao().verificarAmbiente();
  ASSERT_TRUE(QTest::qWaitFor([this] { return execucao().verificado(); }, 20000));
  // An empty sandbox text is what the screen shows when the sandbox check raises no problem.
  EXPECT_EQ(execucao().sandbox(), "") << "CI runs where bubblewrap works: this must not be skipped";
  const QVariantList ferramentas = execucao().ferramentas();
  // Six tools are listed whatever is installed. Only the two planted here are marked instalada,
  // each with a path inside the fake bin directory.
  ASSERT_EQ(ferramentas.size(), 6);
  for (const QVariant& linha : ferramentas) {
    const QVariantMap f = linha.toMap();
    const bool plantada = f["agente"] == "cursor" || f["agente"] == "ollama";
    EXPECT_EQ(f["instalada"].toBool(), plantada) << f["agente"].toString().toStdString();
    if (plantada) {
      EXPECT_EQ(fs::path(f["caminho"].toString().toStdString()).parent_path(), world.bin);
    }
  }
  EXPECT_EQ(ferramentas[0].toMap()["executavel"], "cursor-agent");
}

TEST_F(WorkspaceExecucao, AnApprovedStepRunsInTheSandboxStreamsAndItsAnswerIsTheDraft) {
  // The fake tool prints JSON events to standard output and echoes the value of CURSOR_API_KEY to
  // standard error.
  world.install(AgentID::cursor, kPlanoEmJson);
  // Saving the key and allowing a host are each audited, which is why chave.definir and
  // host.permitir head the action list checked below.
  model.provedores()->salvarChave("cursor", kChave, false);
  model.provedores()->adicionarHost("cursor", "llm.exemplo.com:443");
  abrirFluxo();
  execucao().setAtiva(true);

  // What will leave is on the card before anything starts.
  const QVariantMap cartao = execucao().cartao();
  EXPECT_EQ(cartao["agente"], "Cursor");
  EXPECT_EQ(cartao["passo"], 1);
  EXPECT_EQ(cartao["destino"], "provedor externo cursor");
  // With no folder chosen, the card says the working copy starts empty.
  EXPECT_EQ(cartao["pasta"], "nenhuma: a cópia de trabalho começa vazia");
  const QStringList hosts = cartao["hosts"].toStringList();
  ASSERT_FALSE(hosts.isEmpty());
  EXPECT_EQ(hosts.back(), "llm.exemplo.com:443") << "an added host after the provider's own";

  model.aprovarPasso();
  // Approval starts the run and returns at once; the transcript and phase show it running until
  // esperarFim sees the end.
  EXPECT_EQ(model.transcricao(), "Passo 1 iniciado no sandbox de Cursor.");
  EXPECT_TRUE(execucao().executando());
  EXPECT_EQ(model.fase(), "executando o passo 1");
  esperarFim();
  EXPECT_EQ(model.transcricao(), "Passo 1 concluído no sandbox de Cursor.");
  EXPECT_EQ(model.fase(), "aguardando aprovação do passo 2");
  ASSERT_EQ(model.fluxo()->outputs.size(), 1u);
  // The step's output is the "result" field of the final JSON event, not the raw stream.
  EXPECT_EQ(model.fluxo()->outputs[0], "Plano do agente em três passos.") << "the tool's final answer";
  EXPECT_TRUE(temLinha("\"type\":\"result\""));
  EXPECT_TRUE(temLinha("progresso com ••••")) << "standard error streams too, with the key hidden";
  EXPECT_FALSE(temLinha(kChave));
  ASSERT_FALSE(execucao().avisos().isEmpty());
  EXPECT_TRUE(execucao().avisos()[0].startsWith("cursor-agent -p ")) << "the invocation's public description";
  EXPECT_EQ(acoes(""), (std::vector<std::string>{"chave.definir", "host.permitir", "fluxo.abrir", "fluxo.aprovar",
                                                 "agente.iniciar", "agente.concluir"}));
  // Trail indices 4 and 5 are agente.iniciar and agente.concluir. The latter's subject records
  // exit code 0 and a sha256 after the step name.
  EXPECT_EQ(model.auditoria()[4].subject, "plano");
  EXPECT_TRUE(model.auditoria()[5].subject.starts_with("plano · código 0 · sha256 "));
  // No audit subject may contain the key, whichever event it belongs to.
  for (const auto& evento : model.auditoria()) EXPECT_EQ(evento.subject.find(kChave), std::string::npos);
  EXPECT_EQ(model.painelPassos()[0].toMap()["saida"], "Plano do agente em três passos.");
  EXPECT_EQ(model.transcricao().indexOf("Nenhum agente"), -1) << "nothing claims that no agent was called";
}

TEST_F(WorkspaceExecucao, WhatTheToolWroteInTheProjectFolderIsKeptAndCopied) {
  const fs::path projeto = world.root / "projeto";
  fs::create_directories(projeto);
  std::ofstream(projeto / "painel.txt") << "linha antiga\n";
  // The tool appends to an existing file, writes a new file holding a NUL byte, and prints
  // "feito", which becomes the step's output.
  world.install(AgentID::cursor, "echo 'linha nova' >> painel.txt; printf 'x\\0y' > novo.bin; echo feito");
  abrirFluxo();
  execucao().setAtiva(true);
  execucao().setPasta(QString::fromStdString(projeto.string()));
  // Once a folder is chosen, the card shows its path instead of the empty working copy.
  EXPECT_EQ(execucao().cartao()["pasta"], QString::fromStdString(projeto.string()));
  model.aprovarPasso();
  esperarFim();
  ASSERT_EQ(model.fluxo()->outputs.size(), 1u) << model.transcricao().toStdString();
  EXPECT_EQ(model.fluxo()->outputs[0], "feito");
  const QVariantList arquivos = execucao().arquivos();
  ASSERT_EQ(arquivos.size(), 2);
  QStringList vistos;
  for (const QVariant& a : arquivos)
    vistos << a.toMap()["caminho"].toString() + " " + a.toMap()["mudanca"].toString() + " " +
                  (a.toMap()["binario"].toBool() ? "binário" : "texto");
  // The list is sorted so the comparison does not depend on the order in which arquivos reports
  // files.
  vistos.sort();
  EXPECT_EQ(vistos, (QStringList{"novo.bin criado binário", "painel.txt alterado texto"}));
  EXPECT_TRUE(execucao().diff().contains("+linha nova"));
  std::ifstream original(projeto / "painel.txt");
  // The tool's changes exist only in the sandbox's copy, and the project's file keeps its original
  // content.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(original), {}), "linha antiga\n") << "nothing reached the disk";

  execucao().copiarDiff();
  // With no clipboard set, copiarDiff reports an error and copies nothing.
  EXPECT_EQ(execucao().copia().tipo(), TipoResposta::erro) << "no clipboard, nothing copied";
  auto area = std::make_shared<AreaFalsa>();
  // Once the fake clipboard is installed, the text it receives must equal diff().
  execucao().usarAreaTransferencia(area);
  execucao().copiarDiff();
  EXPECT_EQ(execucao().copia().texto(), "Diff copiado para a área de transferência.");
  ASSERT_NE(area->dados(), nullptr);
  EXPECT_EQ(area->dados()->text(), execucao().diff());

  // limparPasta resets the chosen folder to an empty path.
  execucao().limparPasta();
  EXPECT_EQ(execucao().pasta(), "");
}

TEST_F(WorkspaceExecucao, AFailedStepIsTakenUpAgainByTentarDeNovoOrFluxoRetomar) {
  // The tool prints a line and exits with code 1.
  world.install(AgentID::cursor, "echo tentando; exit 1");
  abrirFluxo();
  execucao().setAtiva(true);
  // Nothing can be resumed before a step has stopped.
  EXPECT_FALSE(execucao().podeRetomar());

  model.aprovarPasso();
  esperarFim();
  // A nonzero exit stops the run. The phase carries the same message after "parado: ", and the
  // printed line still reaches the panel.
  EXPECT_EQ(model.transcricao(), "O agente terminou com o código 1.");
  EXPECT_EQ(model.fase(), "parado: O agente terminou com o código 1.");
  EXPECT_TRUE(temLinha("tentando"));
  EXPECT_TRUE(execucao().podeRetomar());
  // The stopped step awaits nothing, so the card is empty.
  EXPECT_TRUE(execucao().cartao().isEmpty()) << "no step awaits";

  enviar(QStringLiteral("/fluxo retomar"));
  // "/fluxo retomar" puts the stopped step back into awaiting approval; a second call then finds
  // nothing stopped.
  EXPECT_EQ(model.transcricao(), "Fluxo retomado. Aprove o passo 1 para executá-lo de novo.");
  EXPECT_EQ(model.fase(), "aguardando aprovação do passo 1");
  EXPECT_EQ(execucao().cartao()["passo"], 1);
  enviar(QStringLiteral("/fluxo retomar"));
  EXPECT_EQ(model.transcricao(), "Não há passo parado para retomar.");

  // The same tool fails again. A succeeding tool is then installed and retomar is called directly
  // to reopen the step.
  model.aprovarPasso();
  esperarFim();
  EXPECT_EQ(model.fase(), "parado: O agente terminou com o código 1.");
  world.install(AgentID::cursor, "echo 'plano refeito'");
  ASSERT_TRUE(execucao().retomar());  // "Tentar de novo"
  model.aprovarPasso();
  esperarFim();
  EXPECT_EQ(model.fase(), "aguardando aprovação do passo 2");
  // Failed attempts leave no output, so only the text of the successful attempt is recorded.
  EXPECT_EQ(model.fluxo()->outputs, (std::vector<std::string>{"plano refeito"}));
  // The trail shows three starts: two failures and one completion.
  EXPECT_EQ(acoes("agente."), (std::vector<std::string>{"agente.iniciar", "agente.falhar", "agente.iniciar",
                                                        "agente.falhar", "agente.iniciar", "agente.concluir"}));
}

TEST_F(WorkspaceExecucao, CancelarPassoEndsTheSandboxAndFailsTheStep) {
  // The tool ignores SIGTERM and loops forever, so the end of this run rests on cancelarPasso
  // ending the sandbox.
  world.install(AgentID::cursor, "trap '' TERM; echo pronto; while :; do sleep 1; done");
  abrirFluxo();
  execucao().setAtiva(true);
  model.aprovarPasso();
  // Waiting for "pronto" makes sure the tool is running before the second approval and the cancel.
  ASSERT_TRUE(QTest::qWaitFor([this] { return temLinha("pronto"); }, 20000)) << "the line reached the panel";
  model.aprovarPasso();
  EXPECT_EQ(model.transcricao(), "Não há passo aguardando aprovação.") << "the running step is not approved again";
  // Cancelling fails the step with the sandbox's cancellation message, audits agente.cancelar and
  // leaves the step resumable.
  execucao().cancelarPasso();
  esperarFim();
  EXPECT_EQ(model.transcricao(), QString::fromUtf8(sandbox::cancelledMessage));
  EXPECT_EQ(model.fase(), "parado: " + QString::fromUtf8(sandbox::cancelledMessage));
  EXPECT_EQ(acoes("agente."), (std::vector<std::string>{"agente.iniciar", "agente.cancelar"}));
  EXPECT_TRUE(execucao().podeRetomar());
}

TEST_F(WorkspaceExecucao, AFloodKeepsTheLastLinesAndCountsTheRest) {
  world.install(AgentID::cursor, "seq 1 20000");
  abrirFluxo();
  execucao().setAtiva(true);
  model.aprovarPasso();
  esperarFim();
  const QStringList linhas = execucao().linhas();
  ASSERT_EQ(linhas.size(), ExecucaoAgentes::limiteLinhas);
  EXPECT_EQ(linhas.back(), "20000");
  EXPECT_EQ(linhas.front(), QString::number(20000 - ExecucaoAgentes::limiteLinhas + 1));
  EXPECT_EQ(execucao().descartadas(), 20000 - ExecucaoAgentes::limiteLinhas);
}

TEST_F(WorkspaceExecucao, AnAnswerTooLongForTheNextPromptIsCut) {
  // The tool prints 100,000 "a" characters with no newline. The stored answer keeps limiteResposta
  // of them, followed by a line break and "…".
  world.install(AgentID::cursor, "head -c 100000 /dev/zero | tr '\\0' 'a'");
  world.install(AgentID::copilot, "echo revisado");
  abrirFluxo();
  execucao().setAtiva(true);
  model.aprovarPasso();
  esperarFim();
  ASSERT_EQ(model.fluxo()->outputs.size(), 1u);
  EXPECT_EQ(model.fluxo()->outputs[0], std::string(ExecucaoAgentes::limiteResposta, 'a') + "\n…");
  // The next step still starts: its prompt carries the cut answer.
  model.aprovarPasso();
  esperarFim();
  // Reaching the wait for step 3 shows that step 2 started with the cut answer in its prompt and
  // completed.
  EXPECT_EQ(model.fase(), "aguardando aprovação do passo 3") << model.transcricao().toStdString();
}

TEST_F(WorkspaceExecucao, NothingStartsWhereTheSandboxOrTheToolIsMissing) {
  // Any run of this tool would stream "rodou-fora", and each case checks that this text never
  // appears.
  world.install(AgentID::cursor, "echo rodou-fora");
  struct Caso {
    std::string nome;
    std::function<void(ExecucaoAgentes::Configuracao&)> ajustar;
    std::string mensagem;
  };
  // The first case points bubblewrap at a path under the fake world's root. The second points the
  // search path where cursor-agent is not found.
  const std::vector<Caso> casos = {
      {"bubblewrap missing",
       [this](ExecucaoAgentes::Configuracao& c) { c.ajustes.bubblewrap = (world.root / "sem-bwrap").string(); },
       std::string(sandbox::missingBubblewrapMessage)},
      {"tool not installed",
       [this](ExecucaoAgentes::Configuracao& c) { c.caminhoBusca = (world.root / "vazio").string(); },
       "O sandbox não pode iniciar: a ferramenta cursor-agent não está instalada (não foi encontrada no PATH)."},
  };
  for (const auto& caso : casos) {
    // Each case replaces the whole configuration and opens a new run before approving.
    WorkspaceExecucao::configurar(caso.ajustar);
    abrirFluxo();
    execucao().setAtiva(true);
    model.aprovarPasso();
    // The refusal happens within the approval itself: nothing is running afterwards, and the
    // reason is both the transcript and the stopped phase.
    EXPECT_FALSE(execucao().executando()) << caso.nome;
    EXPECT_EQ(model.transcricao().toStdString(), caso.mensagem) << caso.nome;
    EXPECT_EQ(model.fase().toStdString(), "parado: " + caso.mensagem) << caso.nome;
    // Waiting two batch intervals gives any stray output time to reach the panel before the check
    // that it is absent.
    QTest::qWait(2 * ExecucaoAgentes::intervaloMs);
    EXPECT_FALSE(temLinha("rodou-fora")) << caso.nome;
    // A run that never starts leaves no "agente." action in the trail.
    EXPECT_TRUE(acoes("agente.").empty()) << caso.nome;
  }
  // The screen says why, with what to install.
  configurar([this](ExecucaoAgentes::Configuracao& c) { c.ajustes.bubblewrap = (world.root / "sem-bwrap").string(); });
  execucao().verificarAmbiente();
  ASSERT_TRUE(QTest::qWaitFor([this] { return execucao().verificado(); }, 20000));
  // The tools screen reports the same missing-bubblewrap message that stopped the step.
  EXPECT_EQ(execucao().sandbox(), QString::fromUtf8(sandbox::missingBubblewrapMessage));
}

TEST_F(WorkspaceExecucao, AReviewStepGetsAnExcerptIssuedForItsOwnAgent) {
  world.install(AgentID::cursor, "echo 'parte pronta'");
  // Copilot's fake tool prints "revisado: " followed by $#, the number of positional arguments its
  // shell received.
  world.install(AgentID::copilot, "echo \"revisado: $#\"");
  abrirFluxo();
  execucao().setAtiva(true);
  // The plan, the implementation and Copilot's step each need their own approval and run.
  for (int passo = 1; passo <= 3; ++passo) {
    model.aprovarPasso();
    esperarFim();
  }
  EXPECT_EQ(model.fase(), "concluído") << model.transcricao().toStdString();
  ASSERT_EQ(model.fluxo()->outputs.size(), 3u);
  // With execution active, Copilot's third step starts and completes with the excerpt it was
  // given. The same step is refused for its destination when execution is off.
  EXPECT_TRUE(model.fluxo()->outputs[2].starts_with("revisado: ")) << model.fluxo()->outputs[2];
}

}  // namespace
}  // namespace kv
