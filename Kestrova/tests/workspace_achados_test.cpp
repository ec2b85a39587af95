/*
 * Checks that a workflow request refused at the de-identification boundary lands in the flow
 * editor with its findings marked, and how those marks then behave. Each test drives a
 * WorkspaceModel with excerpt authorization on, sends a "/fluxo" command or the editor's text, and
 * compares the editor's findings table and marks with what ExcerptIssuer::issueExplained gives for
 * the same text. Replacing findings with markers, undoing and editing must keep marks tied to the
 * exact text they were found in. The audit trail may hold only the flow's opening.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>

#include "WorkspaceModel.hpp"
#include "kv/agents/workflow.hpp"
#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/clinical-guards/excerpt_findings.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

// Transcript expected whenever a request is refused at the boundary.
const QString kFronteira =
    QStringLiteral("O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento.");
// Transcript expected once a flow opens.
const QString kAberto =
    QStringLiteral("Fluxo aberto com trecho desidentificado. Aprove o passo antes de qualquer CLI.");

// Accents and an emoji before the name: byte offsets and UTF-16 positions part ways.
const QString kRecusado = QStringLiteral(
    "Criança 🤒 com febre há três dias; segundo a vó Stella Mesquita Albuquerque, piorou à noite.");

// Runs the issuer directly, with granted consent carrying the required statement and a local
// "cursor" destination, so its byte-offset findings serve as the expected list.
std::vector<ExcerptFinding> achadosDe(const QString& texto) {
  return ExcerptIssuer::issueExplained(utf8(texto), AgentConsent{true, std::string(AgentConsent::requiredStatement)},
                                       EgressDestination{destination::LocalProvider{"cursor"}}, true)
      .findings;
}

class WorkspaceAchados : public ::testing::Test {
 protected:
  // Every send passes consent unless a test turns this off.
  void SetUp() override { model.setAutorizaTrecho(true); }

  // Sets the command line and then sends it, in that order, so the send sees the new line.
  void enviar(const QString& linha) {
    model.setComando(linha);
    model.enviarComando();
  }

  FerramentaFluxo& fluxo() { return *model.ferramentaFluxo(); }

  WorkspaceModel model;
};

TEST_F(WorkspaceAchados, RefusedRequestLandsInTheEditorWithEachSpanAtItsUtf16Position) {
  enviar(QStringLiteral("/fluxo planejar ") + kRecusado);
  EXPECT_EQ(model.transcricao(), kFronteira);
  EXPECT_EQ(fluxo().texto(), kRecusado);

  const std::string bruto = utf8(kRecusado);
  const std::vector<ExcerptFinding> esperados = achadosDe(kRecusado);
  ASSERT_FALSE(esperados.empty());
  // One table row and one mark per expected finding; the loop below pairs row i with finding i.
  ASSERT_EQ(fluxo().achados()->count(), static_cast<int>(esperados.size()));
  ASSERT_EQ(fluxo().marcas().size(), static_cast<qsizetype>(esperados.size()));
  bool nomeMarcado = false;
  for (int i = 0; i < fluxo().achados()->count(); ++i) {
    const QVariantMap linha = fluxo().achados()->linha(i);
    const auto& esperado = esperados[static_cast<std::size_t>(i)];
    // Positions here are UTF-16 indices while findings use UTF-8 byte offsets. Before the name, ç,
    // á, ê and ó each take one extra byte and the emoji takes two more, so the surname's byte
    // offset is 6 above its UTF-16 index.
    const int inicio = linha.value("inicio").toInt();
    const int fim = linha.value("fim").toInt();
    // The span cut from the editor's text is the very text the finding covers in bytes.
    EXPECT_EQ(kRecusado.mid(inicio, fim - inicio),
              QString::fromStdString(bruto.substr(esperado.begin, esperado.end - esperado.begin)));
    EXPECT_EQ(linha.value("rotulo").toString(), QString::fromStdString(esperado.label));
    EXPECT_EQ(linha.value("tipo").toString(), QString::fromStdString(std::string(kindLabel(esperado.kind))));
    // At least one span must cover the surname.
    if (kRecusado.mid(inicio, fim - inicio).contains(QStringLiteral("Albuquerque"))) nomeMarcado = true;
  }
  EXPECT_TRUE(nomeMarcado);
  // The reply says nothing of what was found.
  for (const auto& achado : esperados) EXPECT_FALSE(model.transcricao().contains(QString::fromStdString(achado.label)));
}

TEST_F(WorkspaceAchados, MarksHoldOnlyForTheTextTheyWereFoundIn) {
  enviar(QStringLiteral("/fluxo planejar ") + kRecusado);
  ASSERT_FALSE(fluxo().marcas().isEmpty());
  QSignalSpy marcas(&fluxo(), &FerramentaFluxo::marcasChanged);
  // Appending text drops every mark and signals the change once.
  fluxo().setTexto(kRecusado + QStringLiteral(" Sem vômitos."));
  EXPECT_TRUE(fluxo().marcas().isEmpty());
  EXPECT_EQ(marcas.count(), 1);
  // An edited text is not replaced blindly: its spans no longer hold.
  fluxo().trocarAchadosPorMarcadores();
  EXPECT_EQ(fluxo().texto(), kRecusado + QStringLiteral(" Sem vômitos."));
  // The replacement did nothing, so there is nothing to undo.
  EXPECT_FALSE(fluxo().podeDesfazer());
  // Setting the exact found-in text again brings the marks back.
  fluxo().setTexto(kRecusado);
  EXPECT_FALSE(fluxo().marcas().isEmpty());
}

TEST_F(WorkspaceAchados, MarkersReplaceTheFindingsAndTheChangedTextCrosses) {
  enviar(QStringLiteral("/fluxo local ") + kRecusado);
  ASSERT_EQ(model.transcricao(), kFronteira);
  // Audit size before the replacement, to show the replacement records nothing.
  const auto antes = model.auditoria().size();

  fluxo().trocarAchadosPorMarcadores();
  const QString trocado = fluxo().texto();
  EXPECT_NE(trocado, kRecusado);
  EXPECT_FALSE(trocado.contains(QStringLiteral("Albuquerque")));
  EXPECT_TRUE(trocado.startsWith(QStringLiteral("Criança 🤒 com febre há três dias;")));
  EXPECT_TRUE(fluxo().podeDesfazer());
  EXPECT_EQ(fluxo().achados()->count(), 0);
  // The action itself sends nothing and records nothing.
  EXPECT_EQ(model.transcricao(), kFronteira);
  EXPECT_FALSE(model.fluxo().has_value());
  EXPECT_EQ(model.auditoria().size(), antes);
  // The replaced text yields no findings, so it can cross the boundary.
  EXPECT_TRUE(achadosDe(trocado).empty());

  // Sent from the editor, it still asks for consent, then opens the flow the request asked for.
  model.setAutorizaTrecho(false);
  // Without authorization the send opens no flow.
  model.enviarTexto();
  EXPECT_FALSE(model.fluxo().has_value());
  model.setAutorizaTrecho(true);
  model.enviarTexto();
  EXPECT_EQ(model.transcricao(), kAberto);
  ASSERT_TRUE(model.fluxo().has_value());
  // The flow is the one the original "/fluxo local" request named.
  EXPECT_EQ(model.fluxo()->definitionID, "local");
  // Opening the flow leaves no replacement to undo.
  EXPECT_FALSE(fluxo().podeDesfazer());
}

TEST_F(WorkspaceAchados, DesfazerBringsBackTheTextAndItsMarks) {
  enviar(QStringLiteral("/fluxo planejar ") + kRecusado);
  const QVariantList marcas = fluxo().marcas();
  const int achados = fluxo().achados()->count();
  fluxo().trocarAchadosPorMarcadores();
  fluxo().setTexto(fluxo().texto() + QStringLiteral(" Editado depois."));
  fluxo().desfazerTroca();
  EXPECT_EQ(fluxo().texto(), kRecusado);
  EXPECT_EQ(fluxo().marcas(), marcas);
  EXPECT_EQ(fluxo().achados()->count(), achados);
  EXPECT_FALSE(fluxo().podeDesfazer());
  // Once undone there is nothing more to undo.
  fluxo().desfazerTroca();
  EXPECT_EQ(fluxo().texto(), kRecusado);
}

TEST_F(WorkspaceAchados, NothingOfTheFindingsReachesTheAuditTrail) {
  enviar(QStringLiteral("/fluxo planejar ") + kRecusado);
  // This first send still carries the findings and opens nothing; only the send after the markers
  // opens the flow.
  model.enviarTexto();
  fluxo().trocarAchadosPorMarcadores();
  fluxo().desfazerTroca();
  fluxo().trocarAchadosPorMarcadores();
  model.enviarTexto();
  ASSERT_EQ(model.transcricao(), kAberto);
  // One event, the opening, with the flow's id and nothing of the text or of what was found.
  ASSERT_EQ(model.auditoria().size(), 1u);
  const AuditEvent& evento = model.auditoria().front();
  EXPECT_EQ(evento.action, "fluxo.abrir");
  EXPECT_EQ(evento.subject, "planejar-implementar-revisar");
  for (const auto& achado : achadosDe(kRecusado)) {
    const std::string trecho = utf8(kRecusado).substr(achado.begin, achado.end - achado.begin);
    // Each recorded field is searched for the raw span, its label and its rule id.
    for (const std::string& campo : {evento.action, evento.subject, evento.projectID.value_or("")}) {
      EXPECT_EQ(campo.find(trecho), std::string::npos);
      EXPECT_EQ(campo.find(achado.label), std::string::npos);
      EXPECT_EQ(campo.find(achado.ruleId), std::string::npos);
    }
  }
}

TEST_F(WorkspaceAchados, BlankEditorGetsTheRoutersReplyAndOpensNothing) {
  // Whitespace only counts as no request.
  fluxo().setTexto(QStringLiteral("  \n "));
  model.enviarTexto();
  EXPECT_EQ(model.transcricao(), "O fluxo precisa de um pedido.");
  EXPECT_FALSE(model.fluxo().has_value());
}

}  // namespace
}  // namespace kv
