/*
 * Tests for PainelAuditoria, the audit panel that WorkspaceModel keeps in step with its trail and
 * that atualizar can also fill from a given list. The panel exposes the event count and the events
 * newest first, as maps with acao, assunto and hora. It also gives whether the hash chain
 * verifies, a sentence naming the first broken event, and the manifest hash. Checks compare these
 * with AuditLog::verify and AuditLog::manifestHash on the same list, and confirm that secrets
 * handed to atualizar never show.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

#include "PainelAuditoria.hpp"
#include "WorkspaceModel.hpp"
#include "aplicacao_teste.hpp"
#include "kv/core/audit_log.hpp"
#include "kv/core/secret_store.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

// Made on first use; only the first call's name counts in this binary.
QCoreApplication& app() { return teste::aplicacao("painel_auditoria_test"); }

// Reads one field of an event map as text; a missing key gives an empty string.
QString texto(const QVariant& evento, const char* chave) {
  return evento.toMap().value(QString::fromUtf8(chave)).toString();
}

// A valid three-link chain with fixed ids and times, so every run gives the same hashes. The
// labels a, b and c appear in the break messages.
std::vector<AuditEvent> tresEventos() {
  std::vector<AuditEvent> lista;
  lista = AuditLog::appending(lista, "id-1", 1733390000.0, "a", "primeiro", "kestrova");
  lista = AuditLog::appending(lista, "id-2", 1733390001.5, "b", "segundo", "kestrova");
  lista = AuditLog::appending(lista, "id-3", 1733390002.25, "c", "terceiro", "kestrova");
  return lista;
}

TEST(PainelAuditoria, FollowsTheWorkspaceTrailNewestFirstWithItsManifest) {
  app();
  WorkspaceModel model;
  PainelAuditoria& painel = *model.painelAuditoria();
  EXPECT_EQ(painel.contagem(), 0);
  EXPECT_TRUE(painel.integra());
  EXPECT_EQ(painel.cadeia(), "Cadeia íntegra");
  // With an empty trail the manifest is this fixed value, and the empty chain counts as intact.
  EXPECT_EQ(painel.manifesto(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  QSignalSpy mudou(&painel, &PainelAuditoria::mudou);
  model.calcularDose();
  model.lerMV();
  model.tentarEscreverMV();
  model.planejarStudio();
  model.aprovarPasso();  // nothing waits: not audited

  // Four audited actions give four change signals. The list runs newest first, so its order is the
  // reverse of the calls.
  EXPECT_EQ(mudou.count(), 4);
  ASSERT_EQ(painel.contagem(), 4);
  const QVariantList eventos = painel.eventos();
  ASSERT_EQ(eventos.size(), 4);
  const QStringList acoes = {texto(eventos[0], "acao"), texto(eventos[1], "acao"), texto(eventos[2], "acao"),
                             texto(eventos[3], "acao")};
  EXPECT_EQ(acoes, QStringList({"studio.planejar", "mv.escrever.recusado", "mv.ler", "dose.calcular"}));
  EXPECT_EQ(texto(eventos[3], "assunto"), "cenario-sintetico");
  // Times are shown as hours, minutes and seconds only.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(texto(eventos[0], "hora")).hasMatch());
  EXPECT_TRUE(painel.integra());
  EXPECT_EQ(painel.cadeia(), "Cadeia íntegra");
  EXPECT_EQ(painel.manifesto().toStdString(), AuditLog::manifestHash(model.auditoria()));
}

// Opening the remote tool stores a token in the secret store. The token must not appear in any
// event, whether the trail comes from the model or is handed to atualizar with the token among the
// texts to mask.
TEST(PainelAuditoria, NeverShowsTheRemoteToken) {
  app();
  auto segredos = std::make_shared<MemorySecretStore>();
  WorkspaceModel model(segredos);
  model.setPortaRemota(0);
  model.setAprovarRemoto(true);
  model.ligarRemoto();
  ASSERT_TRUE(model.remotoEscutando());
  const auto guardado = segredos->get("remote-token");
  // The outer check is that the lookup succeeded, the inner one that a value is stored.
  ASSERT_TRUE(guardado && *guardado);
  const QString token = QString::fromStdString(std::string((*guardado)->begin(), (*guardado)->end()));

  // A subject that carried the token would be drawn with it hidden.
  std::vector<AuditEvent> trilha = model.auditoria();
  trilha = AuditLog::appending(trilha, "id-x", 1733390000.0, "teste", "token " + token.toStdString(), "kestrova");
  PainelAuditoria copia;
  copia.atualizar(trilha, {token.toStdString()});
  // Closing adds the second audited event counted below.
  model.desligarRemoto();

  const std::vector<const PainelAuditoria*> paineis = {model.painelAuditoria(), &copia};
  for (const PainelAuditoria* painel : paineis) {
    for (const QVariant& evento : painel->eventos()) {
      EXPECT_FALSE(texto(evento, "assunto").contains(token));
      EXPECT_FALSE(texto(evento, "acao").contains(token));
    }
  }
  // The added event is the newest, so it comes first, with the masked token drawn as four bullets.
  EXPECT_EQ(texto(copia.eventos().first(), "assunto"), "token ••••");
  EXPECT_EQ(model.painelAuditoria()->contagem(), 2);  // remoto.ligar, remoto.desligar
}

TEST(PainelAuditoria, SaysWhereTheChainBreaks) {
  app();
  struct Caso {
    const char* nome;
    void (*mexer)(std::vector<AuditEvent>&);
    const char* cadeia;
  };
  // Each case damages the valid chain one way. The message must name the first event, counted from
  // 1, that no longer verifies, with the total and that event's label. A changed subject breaks at
  // its own event, a changed link at its holder, and swapping the first two breaks at 1, which now
  // holds b. Dropping the first leaves b at 1 of 2.
  const std::vector<Caso> casos = {
      {"intacta", [](std::vector<AuditEvent>&) {}, "Cadeia íntegra"},
      {"assunto alterado", [](std::vector<AuditEvent>& l) { l[1].subject = "outro"; },
       "Cadeia rompida no evento 2 de 3 (b)"},
      {"elo trocado", [](std::vector<AuditEvent>& l) { l[2].previousHash = l[0].hash; },
       "Cadeia rompida no evento 3 de 3 (c)"},
      {"dois trocados", [](std::vector<AuditEvent>& l) { std::swap(l[0], l[1]); },
       "Cadeia rompida no evento 1 de 3 (b)"},
      {"primeiro removido", [](std::vector<AuditEvent>& l) { l.erase(l.begin()); },
       "Cadeia rompida no evento 1 de 2 (b)"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::vector<AuditEvent> lista = tresEventos();
    caso.mexer(lista);
    PainelAuditoria painel;
    painel.atualizar(lista, {});
    EXPECT_EQ(painel.cadeia(), QString::fromUtf8(caso.cadeia));
    // The panel's verdict, count and manifest must agree with AuditLog on the damaged list itself.
    EXPECT_EQ(painel.integra(), AuditLog::verify(lista));
    EXPECT_EQ(painel.contagem(), static_cast<int>(lista.size()));
    EXPECT_EQ(painel.manifesto().toStdString(), AuditLog::manifestHash(lista));
  }
}

}  // namespace
}  // namespace kv
