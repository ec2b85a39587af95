/*
 * Checks that every reply area of WorkspaceModel also reports a kind: "erro", "recusa", "neutro"
 * or "sucesso". Each Leitura picks the kind accessor of one area. The table pairs an action with
 * the Leitura that should change and the kind it should show. Every case runs on a fresh model on
 * an ephemeral port and switches the remote off afterwards, so no listener or run carries over to
 * the next case. A second test checks that every kind starts as "neutro", and that a new reply is
 * signalled only when it differs from the one already shown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>
#include <vector>

#include "WorkspaceModel.hpp"
#include "aplicacao_teste.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

QCoreApplication& app() { return teste::aplicacao("workspace_tipos_test"); }

void enviar(WorkspaceModel& m, const QString& linha) {
  m.setComando(linha);
  m.enviarComando();
}

// Ticks consent before sending, so the run opens. The cases that need an open run start from here.
void abrirFluxo(WorkspaceModel& m) {
  m.setAutorizaTrecho(true);
  enviar(m, QStringLiteral("/fluxo planejar ajustar o shell macOS"));
}

void ligar(WorkspaceModel& m) {
  m.setAprovarRemoto(true);
  m.ligarRemoto();
}

using Acao = std::function<void(WorkspaceModel&)>;
using Leitura = std::function<QString(const WorkspaceModel&)>;

const Leitura transcricao = [](const WorkspaceModel& m) { return m.transcricaoTipo(); };
const Leitura dose = [](const WorkspaceModel& m) { return m.resultadoDoseTipo(); };
const Leitura nota = [](const WorkspaceModel& m) { return m.auditoriaNotaTipo(); };
const Leitura limpo = [](const WorkspaceModel& m) { return m.textoLimpoTipo(); };
const Leitura mv = [](const WorkspaceModel& m) { return m.mvMensagemTipo(); };
const Leitura studio = [](const WorkspaceModel& m) { return m.studioTipo(); };
const Leitura navegacao = [](const WorkspaceModel& m) { return m.navegacaoTipo(); };
const Leitura remoto = [](const WorkspaceModel& m) { return m.remotoTipo(); };

TEST(TiposDeResposta, EveryReplyComesWithItsKind) {
  app();
  struct Caso {
    const char* nome;
    Acao acao;
    Leitura tipo;
    const char* esperado;
  };
  const std::vector<Caso> casos = {
      {"comando desconhecido", [](WorkspaceModel& m) { enviar(m, "/foo"); }, transcricao, "erro"},
      {"linha vazia", [](WorkspaceModel& m) { enviar(m, ""); }, transcricao, "erro"},
      {"ajuda", [](WorkspaceModel& m) { enviar(m, "/ajuda"); }, transcricao, "neutro"},
      {"pedido reconhecido", [](WorkspaceModel& m) { enviar(m, "Resuma o caso"); }, transcricao, "neutro"},
      {"fluxo sem consentimento", [](WorkspaceModel& m) { enviar(m, "/fluxo planejar ajustar"); }, transcricao,
       "recusa"},
      {"fluxo aberto", abrirFluxo, transcricao, "sucesso"},
      {"passo aprovado",
       [](WorkspaceModel& m) {
         abrirFluxo(m);
         m.aprovarPasso();
       },
       transcricao, "sucesso"},
      {"nada aguardando", [](WorkspaceModel& m) { m.aprovarPasso(); }, transcricao, "neutro"},
      {"passo recusado",
       [](WorkspaceModel& m) {
         abrirFluxo(m);
         enviar(m, "/recusar");
       },
       transcricao, "recusa"},
      {"dose calculada", [](WorkspaceModel& m) { m.calcularDose(); }, dose, "sucesso"},
      {"dose sem número",
       [](WorkspaceModel& m) {
         m.setPeso("dez");
         m.calcularDose();
       },
       dose, "erro"},
      {"dose com peso zero",
       [](WorkspaceModel& m) {
         m.setPeso("0");
         m.calcularDose();
       },
       dose, "erro"},
      {"nota sem os blocos",
       [](WorkspaceModel& m) {
         m.setNota("Quadro fictício.");
         m.auditarNota();
       },
       nota, "recusa"},
      {"texto desidentificado", [](WorkspaceModel& m) { m.desidentificar(); }, limpo, "sucesso"},
      {"leitura do MV", [](WorkspaceModel& m) { m.lerMV(); }, mv, "sucesso"},
      {"escrita no MV", [](WorkspaceModel& m) { m.tentarEscreverMV(); }, mv, "recusa"},
      {"studio", [](WorkspaceModel& m) { m.planejarStudio(); }, studio, "sucesso"},
      {"endereço inválido",
       [](WorkspaceModel& m) {
         m.setEndereco("não é endereço");
         m.avaliarNavegacao();
       },
       navegacao, "erro"},
      {"rastreador",
       [](WorkspaceModel& m) {
         m.setEndereco("https://www.google-analytics.com/collect");
         m.avaliarNavegacao();
       },
       navegacao, "recusa"},
      {"endereço permitido", [](WorkspaceModel& m) { m.avaliarNavegacao(); }, navegacao, "sucesso"},
      {"remoto sem aprovação", [](WorkspaceModel& m) { m.ligarRemoto(); }, remoto, "recusa"},
      {"remoto ligado", ligar, remoto, "sucesso"},
      {"remoto já ligado",
       [](WorkspaceModel& m) {
         ligar(m);
         m.ligarRemoto();
       },
       remoto, "neutro"},
      {"nenhum pedido", [](WorkspaceModel& m) { m.puxarPedidoRemoto(); }, remoto, "neutro"},
      {"remoto desligado",
       [](WorkspaceModel& m) {
         // Switching off after opening is a success. The loop's own desligarRemoto then runs on a
         // model that is already off.
         ligar(m);
         m.desligarRemoto();
       },
       remoto, "sucesso"},
      {"estado do remoto", [](WorkspaceModel& m) { enviar(m, "/remoto"); }, remoto, "neutro"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Port 0 lets the cases that open the listener bind to any free port and not to the real one.
    WorkspaceModel m;
    m.setPortaRemota(0);
    caso.acao(m);
    EXPECT_EQ(caso.tipo(m), QString::fromUtf8(caso.esperado));
    m.desligarRemoto();
  }
}

TEST(TiposDeResposta, StartNeutralAndEachNewReplyIsToldOnce) {
  app();
  WorkspaceModel m;
  for (const Leitura& l : {transcricao, dose, nota, limpo, mv, studio, navegacao, remoto}) EXPECT_EQ(l(m), "neutro");

  // The kind travels with its reply's signal: one signal per new reply.
  QSignalSpy mudou(&m, &WorkspaceModel::transcricaoChanged);
  // The first refusal changes the reply and sends one signal. The identical refusal sent next
  // changes nothing, so no second signal follows.
  enviar(m, "/fluxo planejar ajustar");
  EXPECT_EQ(mudou.count(), 1);
  enviar(m, "/fluxo planejar ajustar");
  EXPECT_EQ(mudou.count(), 1);
  // Opening the run is a new reply, so it is signalled once and switches the kind to "sucesso".
  abrirFluxo(m);
  EXPECT_EQ(mudou.count(), 2);
  EXPECT_EQ(m.transcricaoTipo(), "sucesso");
}

}  // namespace
}  // namespace kv
