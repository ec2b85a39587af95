/*
 * Checks WorkspaceModel's command line and published fields. It covers the initial values, the
 * router's replies to typed lines, commands that switch the tool or update the remote line without
 * touching the transcript, and the change signals that Qt bindings listen to. The enviar helper
 * sets the command text and then submits it. The router table shows that none of the listed lines
 * opens a run or writes to the audit trail.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "WorkspaceModel.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

const QString kReconhecido =
    QStringLiteral("Comando reconhecido. A execução de CLI continua atrás do portão de aprovação.");

class WorkspaceCommands : public ::testing::Test {
 protected:
  // Submits a line as the "Enviar" control does.
  void enviar(const QString& linha) {
    model.setComando(linha);
    model.enviarComando();
  }

  WorkspaceModel model;
};

TEST_F(WorkspaceCommands, StartsWithEveryInitialValueAndAnEmptyTrail) {
  EXPECT_EQ(model.modulo(), "Clínico");
  EXPECT_EQ(model.peso(), "10");
  EXPECT_EQ(model.dosePorKg(), "15");
  EXPECT_EQ(model.doseMaxima(), "100");
  EXPECT_EQ(model.resultadoDose(), "Aguardando ordem humana. A conta não escolhe fármaco.");
  // Measured in UTF-8 bytes, not characters, so any non-ASCII character in the default note counts
  // for more than one.
  EXPECT_EQ(model.nota().toUtf8().size(), 244);
  EXPECT_EQ(model.auditoriaNota(), "");
  EXPECT_EQ(model.textoBruto(), "Paciente: Pessoa Sintetica\nCPF: 000.000.000-00\nHb/Ht 10,2/31");
  EXPECT_EQ(model.textoLimpo(), "");
  EXPECT_EQ(model.mvMensagem(), "MV somente leitura. Colar no MV continua manual.");
  EXPECT_EQ(model.comando(), "/fluxo planejar ajustar o shell macOS");
  EXPECT_EQ(model.transcricao(), "Cursor é o agente padrão. Copilot revisa. Cada passo pede aprovação.");
  EXPECT_EQ(model.fase(), "sem fluxo");
  EXPECT_EQ(model.briefing(), "Quero um app macOS de notas clínicas, sem rede de agentes.");
  EXPECT_EQ(model.studio(), "O DOVU só lista o que o briefing pediu.");
  // Only the scheme of the default address is fixed by this check.
  EXPECT_TRUE(model.endereco().startsWith("https://"));
  EXPECT_EQ(model.navegacao(), "Nenhum carregamento ainda.");
  EXPECT_EQ(model.remoto(), "Remoto desligado. A porta 8789 só abre em localhost e com aprovação.");
  // Remote approval, excerpt consent and remote listening all start switched off.
  EXPECT_FALSE(model.aprovarRemoto());
  EXPECT_FALSE(model.autorizaTrecho());
  EXPECT_TRUE(model.auditoria().empty());
  EXPECT_FALSE(model.remotoEscutando());
}

TEST_F(WorkspaceCommands, RepliesWithTheRoutersMessageOrTheCommandSummary) {
  // Empty or whitespace-only lines get the prompt to type something. Unknown slash commands are
  // named in their reply, and /vps is turned away. Every other line listed, plain requests
  // included, gets kReconhecido.
  const std::vector<std::pair<QString, QString>> table = {
      {"", "Digite um comando ou um pedido."},
      {"  \n\t", "Digite um comando ou um pedido."},
      {"/foo", "Comando /foo não existe. Use /ajuda."},
      {"/vps deploy", "Kestrova v1 não opera VPS nem faz deploy."},
      {"/ajuda",
       "Comandos: /fluxo planejar, /cursor plano, /copilot, /dovu, /aprovar, /recusar, /navegador, /remoto. /vps "
       "está desligado."},
      {"Resuma o caso", kReconhecido},
      {"/usar claude", kReconhecido},
      {"/copilot revise", kReconhecido},
      {"/caixa copilot oi", kReconhecido},
      {"/fluxo retomar", kReconhecido},
      {"/fluxo", kReconhecido},
      {"/agentes", kReconhecido},
  };
  for (const auto& [linha, resposta] : table) {
    enviar(QStringLiteral("/ajuda"));  // a known reply first, so every row proves its own change
    enviar(linha);
    EXPECT_EQ(model.transcricao(), resposta) << linha.toStdString();
    // Submitting leaves the command field's text in place rather than clearing it.
    EXPECT_EQ(model.comando(), linha) << "the command field keeps its text";
  }
  // No consent is given here, so none of the /fluxo rows opens a run.
  EXPECT_EQ(model.fase(), "sem fluxo");
  EXPECT_TRUE(model.auditoria().empty());
}

TEST_F(WorkspaceCommands, RemoteStatusChangesOnlyTheRemoteLine) {
  const QString antes = model.transcricao();
  enviar(QStringLiteral("/remoto"));
  // /remoto writes a short status into the remote line only, leaving the transcript and the trail
  // untouched.
  EXPECT_EQ(model.remoto(), "Remoto desligado");
  EXPECT_EQ(model.transcricao(), antes);
  EXPECT_TRUE(model.auditoria().empty());
}

TEST_F(WorkspaceCommands, BrowserCommandSwitchesTheToolAndLeavesTheReply) {
  const QString antes = model.transcricao();
  QSignalSpy moduloSpy(&model, &WorkspaceModel::moduloChanged);
  enviar(QStringLiteral("/navegador"));
  EXPECT_EQ(model.modulo(), "Navegador");
  EXPECT_EQ(model.transcricao(), antes);
  EXPECT_EQ(moduloSpy.count(), 1);
  enviar(QStringLiteral("/navegador"));  // submitting twice repeats the action; nothing changes
  // moduloChanged fires only when the module actually changes, so repeating the command emits
  // nothing.
  EXPECT_EQ(moduloSpy.count(), 1);
}

TEST_F(WorkspaceCommands, PublishedFieldsSignalTheirChanges) {
  QSignalSpy transcricaoSpy(&model, &WorkspaceModel::transcricaoChanged);
  QSignalSpy comandoSpy(&model, &WorkspaceModel::comandoChanged);
  QSignalSpy consentSpy(&model, &WorkspaceModel::autorizaTrechoChanged);
  enviar(QStringLiteral("/foo"));
  // A new command text emits comandoChanged once, and the /foo reply emits transcricaoChanged
  // once.
  EXPECT_EQ(comandoSpy.count(), 1);
  EXPECT_EQ(transcricaoSpy.count(), 1);
  model.setAutorizaTrecho(true);
  model.setAutorizaTrecho(true);
  // Setting the same consent value a second time emits nothing.
  EXPECT_EQ(consentSpy.count(), 1);
  model.setModulo(QStringLiteral("Inexistente"));
  // An unknown label is ignored, and the module keeps its current value.
  EXPECT_EQ(model.modulo(), "Clínico");
}

TEST(WorkspaceModulo, ValuesAreLabelsAndIdentities) {
  // moduloDe matches the displayed labels exactly, case included, and returns nullopt for anything
  // else.
  EXPECT_EQ(WorkspaceModel::moduloDe("Remoto"), WorkspaceModel::Modulo::remoto);
  EXPECT_EQ(WorkspaceModel::moduloDe("remoto"), std::nullopt);
  WorkspaceModel model;
  // modulos lists the labels in this order.
  EXPECT_EQ(model.modulos(), QStringList({"Clínico", "Fluxo", "Studio", "Navegador", "Remoto"}));
}

}  // namespace
}  // namespace kv
