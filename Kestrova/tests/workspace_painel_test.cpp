/*
 * Follows the workflow panel that WorkspaceModel publishes for the screen: a title, an excerpt, a
 * destination and a warning, plus one map per step and a delivery map for the step awaiting
 * approval. Runs are opened with consent through "/fluxo planejar" and advanced with aprovarPasso,
 * and each step's output is a local draft. The tests check how the panel tracks approvals,
 * refusals and a stopped run, and that a refused request leaves the earlier run in view with a
 * warning. They also check that record numbers, known secrets and oversized or hostile requests
 * are masked, cut and vetted before they reach the screen.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <memory>
#include <string>

#include "WorkspaceModel.hpp"
#include "kv/agents/workflow.hpp"
#include "kv/core/secret_store.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

// These are the replies expected when a request crosses the de-identification boundary, when
// consent is missing, and when a step's agent differs from the destination the excerpt was issued
// for.
const QString kFronteira =
    QStringLiteral("O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento.");
const QString kConsentimento =
    QStringLiteral("Marque o consentimento explícito antes de abrir o fluxo. O app não fabrica essa autorização.");
const QString kOutroDestino = QStringLiteral("O trecho foi emitido para outro destino.");

class WorkspacePainel : public ::testing::Test {
 protected:
  // segredos is declared before model and so is built first, which the model's constructor needs
  // because it receives the store.
  WorkspacePainel() : segredos(std::make_shared<MemorySecretStore>()), model(segredos) {}

  void enviar(const QString& linha) {
    model.setComando(linha);
    model.enviarComando();
  }
  // Consent is set before every request, since without it the request is refused with
  // kConsentimento.
  void abrir(const QString& pedido) {
    model.setAutorizaTrecho(true);
    enviar(QStringLiteral("/fluxo planejar ") + pedido);
  }
  QStringList estados() const {
    QStringList lista;
    // Collects the "estado" of each step map, in step order.
    for (const QVariant& passo : model.painelPassos()) lista << passo.toMap().value("estado").toString();
    return lista;
  }
  QVariantMap passo(int indice) const { return model.painelPassos().value(indice).toMap(); }
  // A key absent from the delivery map reads as an empty string. That is how a missing "recusa" or
  // "risco" compares equal to {}.
  QString entrega(const char* chave) const { return model.painelEntrega().value(chave).toString(); }
  // Every text the panel hands the screen, joined.
  QString tudo() const {
    QStringList textos{model.painelTitulo(), model.painelTrecho(), model.painelDestino(), model.painelAviso()};
    for (const QVariant& p : model.painelPassos()) {
      for (const QVariant& v : p.toMap()) textos << v.toString();
    }
    for (const QVariant& v : model.painelEntrega()) textos << v.toString();
    return textos.join('\n');
  }

  std::shared_ptr<MemorySecretStore> segredos;
  WorkspaceModel model;
};

TEST_F(WorkspacePainel, WithoutARunThePanelIsEmpty) {
  EXPECT_FALSE(model.painelTemFluxo());
  EXPECT_TRUE(model.painelPassos().isEmpty());
  EXPECT_TRUE(model.painelEntrega().isEmpty());
  QSignalSpy mudou(&model, &WorkspaceModel::painelChanged);
  // Refusals and commands that touch no run leave it so, without a change signal.
  enviar(QStringLiteral("/fluxo planejar ajustar o shell"));
  abrir(QStringLiteral("ver leito 12 amanhã"));
  enviar(QStringLiteral("/recusar"));
  model.aprovarPasso();
  EXPECT_FALSE(model.painelTemFluxo());
  EXPECT_TRUE(tudo().trimmed().isEmpty());
  EXPECT_EQ(mudou.count(), 0);
}

TEST_F(WorkspacePainel, FollowsTheRunThroughEveryApproval) {
  QSignalSpy mudou(&model, &WorkspaceModel::painelChanged);
  abrir(QStringLiteral("ajustar o shell macOS, registro 1234567"));
  // Opening a run emits painelChanged exactly once.
  EXPECT_EQ(mudou.count(), 1);
  EXPECT_TRUE(model.painelTemFluxo());
  EXPECT_EQ(model.painelTitulo(), "Planejar, implementar e revisar");
  // The record number reaches the panel as [PRONTUARIO], and tudo confirms its digits appear in no
  // panel text.
  EXPECT_EQ(model.painelTrecho(), "ajustar o shell macOS, [PRONTUARIO]");
  EXPECT_FALSE(tudo().contains("1234567"));
  EXPECT_EQ(model.painelDestino(), "Emitido para provedor local cursor.");
  EXPECT_TRUE(model.painelAviso().isEmpty());

  const QString trecho = QStringLiteral("ajustar o shell macOS, [PRONTUARIO]");
  struct Fase {
    QStringList estados;
    QString capacidade, risco, linha, recusa;
  };
  // There is one entry per awaiting step. The first two are cursor steps whose lines end in
  // "--mode plan" and "--mode ask", with risks external and externalWrite. The third, Copilot's,
  // is refused because the excerpt was issued for cursor, so it has no risk and no line.
  const Fase fases[] = {
      {{"aguardando aprovação", "em espera", "em espera"},
       "plan",
       "external",
       "cursor-agent -p " + trecho + " --mode plan",
       {}},
      {{"concluído", "aguardando aprovação", "em espera"},
       "implement",
       "externalWrite",
       "cursor-agent -p " + trecho + " --mode ask",
       {}},
      // The excerpt was issued for cursor: Copilot's review cannot take it.
      {{"concluído", "concluído", "aguardando aprovação"}, "review", {}, {}, kOutroDestino},
  };
  for (int i = 0; i < 3; ++i) {
    const Fase& fase = fases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(estados(), fase.estados);
    EXPECT_EQ(model.fase(), QStringLiteral("aguardando aprovação do passo %1").arg(i + 1));
    for (int j = 0; j < 3; ++j) {
      const QVariantMap p = passo(j);
      EXPECT_EQ(p.value("numero").toInt(), j + 1);
      // Exactly step i awaits. Earlier steps show their recorded drafts, and later ones show none.
      EXPECT_EQ(p.value("aguardando").toBool(), j == i);
      // Outputs are the local drafts, exactly as recorded.
      const QString saida = j < i ? QString::fromStdString(model.fluxo()->outputs.at(j)) : QString();
      EXPECT_EQ(p.value("saida").toString(), saida);
      // Only the awaiting step carries a prompt.
      EXPECT_EQ(p.value("prompt").toString().isEmpty(), j != i);
    }
    EXPECT_EQ(model.painelEntrega().value("passo").toInt(), i + 1);
    EXPECT_EQ(entrega("capacidade"), fase.capacidade);
    EXPECT_EQ(entrega("risco"), fase.risco);
    EXPECT_EQ(entrega("linhaDeComando"), fase.linha);
    EXPECT_EQ(entrega("recusa"), fase.recusa);
    // guardaPermite is present only when there is no refusal, and in that case the guard accepts
    // the line.
    EXPECT_EQ(model.painelEntrega().contains("guardaPermite"), fase.recusa.isEmpty());
    if (fase.recusa.isEmpty()) {
      EXPECT_TRUE(model.painelEntrega().value("guardaPermite").toBool());
      EXPECT_EQ(entrega("guarda"), "A guarda de invocação aceitaria esta linha.");
    }
    model.aprovarPasso();
    // Each approval emits one more change. After approving step i+1 the count is i+2, since the
    // opening counted one.
    EXPECT_EQ(mudou.count(), i + 2);
  }
  EXPECT_EQ(passo(0).value("titulo").toString(), "Cursor planeja");
  EXPECT_EQ(passo(2).value("agente").toString(), "Copilot");
  EXPECT_EQ(passo(0).value("saida").toString().left(35), "Rascunho local de Cursor, sem CLI: ");

  EXPECT_EQ(model.fase(), "concluído");
  EXPECT_EQ(estados(), (QStringList{"concluído", "concluído", "concluído"}));
  // Once all three steps are done, no step awaits, so the delivery map is empty.
  EXPECT_TRUE(model.painelEntrega().isEmpty());
  model.aprovarPasso();
  // Approving a finished run changes nothing, so the count stays at the opening plus three
  // approvals.
  EXPECT_EQ(mudou.count(), 4);
}

TEST_F(WorkspacePainel, TheAwaitingPromptIsTheOneApprovalFills) {
  abrir(QStringLiteral("ajustar o shell"));
  // The awaiting prompt wraps the excerpt in the planning instruction. After approval, step 2's
  // prompt carries the original request and step 1's recorded draft as the plan.
  EXPECT_EQ(passo(0).value("prompt").toString(), "Planeje, sem editar arquivos, o seguinte pedido:\najustar o shell");
  model.aprovarPasso();
  const QString plano = QString::fromStdString(model.fluxo()->outputs.at(0));
  EXPECT_EQ(passo(1).value("prompt").toString(),
            "Implemente o plano abaixo.\nPedido original:\najustar o shell\n\nPlano:\n" + plano);
}

TEST_F(WorkspacePainel, RefusedStepsAndAStoppedRun) {
  abrir(QStringLiteral("ajustar o shell"));
  model.aprovarPasso();
  // Refusing at step 2 marks that step recusado and cancels the untouched step 3 and the run. The
  // panel still shows the run, with nothing to deliver.
  enviar(QStringLiteral("/recusar"));
  EXPECT_EQ(model.fase(), "cancelado");
  EXPECT_EQ(estados(), (QStringList{"concluído", "recusado", "cancelado"}));
  EXPECT_TRUE(model.painelEntrega().isEmpty());
  EXPECT_TRUE(model.painelTemFluxo());
}

TEST_F(WorkspacePainel, ARefusedRequestKeepsTheOlderRunInView) {
  struct Caso {
    const char* nome;
    bool consentimento;
    QString pedido;
    QString resposta;
  };
  // The first request is refused with kFronteira. The second, sent without consent, is refused
  // with kConsentimento.
  const Caso casos[] = {
      {"fronteira", true, QStringLiteral("revisar paciente Maria Souza, 3 anos"), kFronteira},
      {"consentimento", false, QStringLiteral("revisar o parser"), kConsentimento},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case opens a fresh run and approves its step 1, so step 2 is awaiting when the refused
    // request arrives.
    abrir(QStringLiteral("ajustar o shell"));
    model.aprovarPasso();
    const QVariantList antes = model.painelPassos();

    model.setAutorizaTrecho(caso.consentimento);
    enviar(QStringLiteral("/fluxo planejar ") + caso.pedido);
    EXPECT_EQ(model.transcricao(), caso.resposta);
    EXPECT_EQ(model.painelTrecho(), "ajustar o shell");
    EXPECT_EQ(model.painelPassos(), antes);
    EXPECT_EQ(model.painelAviso(),
              "O último pedido não abriu um fluxo novo. Este é o fluxo anterior: é ele que “Aprovar passo” avança.");
    // The refused request's text reaches no panel field.
    EXPECT_FALSE(tudo().contains("Maria"));

    // What "Aprovar passo" advances is the run the panel shows.
    EXPECT_EQ(entrega("capacidade"), "implement");
    model.aprovarPasso();
    EXPECT_EQ(model.transcricao(), "Passo 2 registrado em modo local. Nenhum agente externo foi chamado.");
    EXPECT_EQ(estados(), (QStringList{"concluído", "concluído", "aguardando aprovação"}));
    // The warning stays in place while the earlier run is advanced.
    EXPECT_FALSE(model.painelAviso().isEmpty());
  }
  // A request that does open a run clears the warning and shows its own excerpt.
  abrir(QStringLiteral("revisar o parser"));
  EXPECT_TRUE(model.painelAviso().isEmpty());
  EXPECT_EQ(model.painelTrecho(), "revisar o parser");
}

TEST_F(WorkspacePainel, HostileRequestsAreShownBoundedAndVetted) {
  struct Caso {
    const char* nome;
    QString pedido;
    bool guardaPermite;
  };
  // Only the bare flag is expected to be refused by the invocation guard. The others pass it,
  // shell syntax and a NUL character included, but must still be shown within bounds. The last
  // case repeats a 16-character phrase 6250 times, giving 100,000 characters.
  const Caso casos[] = {
      {"flag", QStringLiteral("--yolo"), false},
      {"hifen", QStringLiteral("-p --mode plan"), true},
      {"aspas", QStringLiteral("\"aspas\" e 'apóstrofos' $(rm -rf ~)"), true},
      {"nulo", QStringLiteral("antes") + QChar(0) + QStringLiteral("depois"), true},
      {"longo", QStringLiteral("ajustar o shell ").repeated(6250), true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    abrir(caso.pedido);
    ASSERT_TRUE(model.painelTemFluxo()) << model.transcricao().toStdString();
    EXPECT_EQ(model.painelEntrega().value("guardaPermite").toBool(), caso.guardaPermite);
    if (!caso.guardaPermite) {
      EXPECT_EQ(entrega("guarda"), "A invocação foi recusada: contém uma flag proibida.");
    }
    const QString prompt = passo(0).value("prompt").toString();
    for (const QString& texto : {model.painelTrecho(), prompt, entrega("linhaDeComando")}) {
      EXPECT_LE(texto.size(), 1201);
    }
  }
  // The run itself keeps the whole excerpt; only what the screen gets is cut.
  EXPECT_EQ(model.fluxo()->input.size(), 99'999u);
  EXPECT_TRUE(model.painelTrecho().endsWith(QStringLiteral("…")));
  EXPECT_TRUE(entrega("linhaDeComando").startsWith("cursor-agent -p ajustar o shell ajustar"));
}

TEST_F(WorkspacePainel, AKnownSecretIsHiddenAndTheGuardRefusesIt) {
  const std::string segredo = "tokensinteticoXYZ";
  // The secret is stored under "remote-token" before the request. The model then shows it as ••••
  // in the excerpt and the command line, and the guard refuses the line because the secret would
  // appear in it.
  ASSERT_TRUE(segredos->set(SecretBytes(segredo.begin(), segredo.end()), "remote-token"));
  abrir(QStringLiteral("usar tokensinteticoXYZ no shell"));
  ASSERT_TRUE(model.painelTemFluxo());
  EXPECT_FALSE(tudo().contains(QString::fromStdString(segredo)));
  EXPECT_EQ(model.painelTrecho(), "usar •••• no shell");
  EXPECT_EQ(entrega("linhaDeComando"), "cursor-agent -p usar •••• no shell --mode plan");
  EXPECT_FALSE(model.painelEntrega().value("guardaPermite").toBool());
  EXPECT_EQ(entrega("guarda"), "A invocação foi recusada: um segredo apareceria na linha de comando.");
}

}  // namespace
}  // namespace kv
