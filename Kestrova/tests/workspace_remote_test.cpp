/*
 * Tests the workspace's remote listener from outside, over real loopback sockets, together with
 * its status badge and the token copy to the clipboard. Each test builds a WorkspaceModel over an
 * in-memory secret store and opens the listener on an ephemeral port. It reads the port back out
 * of the model's status text and sends raw HTTP to it. The listener reports its own changes
 * through queued calls, so the tests that watch the badge keep the event loop running while they
 * wait. A fake clipboard counts every put and clear, so the tests can see when the panel touches
 * it. The audit log is checked to show that no form of the token ever reaches it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "AreaTransferencia.hpp"
#include "PainelRemoto.hpp"
#include "WorkspaceModel.hpp"
#include "aplicacao_teste.hpp"
#include "kv/core/audit_log.hpp"
#include "kv/core/secret_store.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

// One request on a fresh connection, the whole answer back ("" when refused).
std::string pedir(quint16 porta, const std::string& request) {
  // Opens a fresh loopback connection for each call, so each request arrives on its own
  // connection. The answer is read until the server closes the connection or recv fails, which
  // means the caller gets the whole reply.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(porta);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // When nothing listens on the port, connect fails and the function returns an empty answer. The
  // tests use that empty answer to show that a port is closed.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    ::send(fd, request.data(), request.size(), 0);
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return answer;
}

quint16 portaDe(const QString& remoto) {
  const auto inicio = remoto.indexOf(':') + 1;
  return static_cast<quint16>(remoto.mid(inicio, remoto.indexOf('.', inicio) - inicio).toUInt());
}

// The badge follows the listener through queued calls: they need an event loop.
QCoreApplication& app() { return teste::aplicacao("workspace_remote_test"); }

// Stands in for the system clipboard; remembers how it was used.
class AreaFalsa : public AreaTransferencia {
 public:
  // Counts each put and keeps the data itself, so a test can read it back through dados().
  void colocar(std::unique_ptr<QMimeData> dados) override {
    ++colocacoes;
    dados_ = std::move(dados);
  }
  const QMimeData* dados() const override { return dados_.get(); }
  // Each clear is counted and the data is dropped, so dados() then returns null.
  void limpar() override {
    ++limpezas;
    dados_.reset();
  }
  // Another program takes the clipboard.
  void substituir(const QString& texto) {
    // Replaces the data without touching either counter, the way another program writing to the
    // clipboard would.
    dados_ = std::make_unique<QMimeData>();
    dados_->setText(texto);
  }
  int colocacoes = 0;
  int limpezas = 0;

 private:
  std::unique_ptr<QMimeData> dados_;
};

class WorkspaceRemote : public ::testing::Test {
 protected:
  // The same secret store goes to the model and stays with the fixture, so token() reads what the
  // listener itself stored.
  WorkspaceRemote() : segredos(std::make_shared<MemorySecretStore>()), model(segredos) {
    app();
    model.setPortaRemota(0);  // any free port: tests never take the real one
  }
  std::string token() {
    const auto bytes = segredos->get("remote-token");
    // Gives "" when the store has no "remote-token" entry at either level. After desligarRemoto
    // the token is erased, so the tests expect "".
    return bytes && *bytes ? std::string((*bytes)->begin(), (*bytes)->end()) : std::string();
  }
  void enviar(const QString& linha) {
    model.setComando(linha);
    model.enviarComando();
  }

  // Ticks the approval box first, because ligarRemoto refuses without it. It then returns the port
  // that was bound, read from the status text.
  quint16 ligar() {
    model.setAprovarRemoto(true);
    model.ligarRemoto();
    return portaDe(model.remoto());
  }
  // The listener's own changes reach the badge through the event loop.
  bool esperarEstado(const QString& estado) {
    // Polls every 5 ms for at most 5 s. qWait runs the event loop, which is what delivers the
    // listener's queued state changes to the badge. One last check after the deadline covers a
    // change that lands on the final tick.
    for (QDeadlineTimer prazo(5000); !prazo.hasExpired(); QTest::qWait(5)) {
      if (painel().estado() == estado) return true;
    }
    return painel().estado() == estado;
  }
  PainelRemoto& painel() { return *model.painelRemoto(); }
  // texto goes into the JSON unescaped, so callers pass text with no quote or backslash.
  // Content-Length is counted in bytes: the 'á' in "há" takes two.
  std::string inbox(quint16 porta, const std::string& texto) {
    const std::string corpo =
        R"({"statement":"Autorizo enviar somente texto desidentificado a um agente.","text":")" + texto + "\"}";
    return pedir(porta, "POST /inbox HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token() +
                            "\r\nX-Kestrova-Client: adq-xoecqs\r\nContent-Length: " + std::to_string(corpo.size()) +
                            "\r\n\r\n" + corpo);
  }
  // Each call is one authentication failure. The tests send eight of them to make the listener
  // lock.
  std::string tokenErrado(quint16 porta) {
    return pedir(porta, "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer errado\r\n\r\n");
  }

  std::shared_ptr<MemorySecretStore> segredos;
  WorkspaceModel model;
};

// With the approval box unticked, opening is refused and nothing is audited. Pulling still answers
// that nothing is waiting. Switching off is audited even though nothing was listening.
TEST_F(WorkspaceRemote, OpeningNeedsTheHumanApprovalBox) {
  model.ligarRemoto();
  EXPECT_EQ(model.remoto(), "Marque a aprovação humana antes de abrir a porta.");
  EXPECT_FALSE(model.remotoEscutando());
  EXPECT_TRUE(model.auditoria().empty());
  model.puxarPedidoRemoto();
  EXPECT_EQ(model.remoto(), "Nenhum pedido remoto aguardando na estação.");
  model.desligarRemoto();
  EXPECT_EQ(model.remoto(), "Remoto desligado.");
  ASSERT_EQ(model.auditoria().size(), 1u);
  EXPECT_EQ(model.auditoria()[0].action, "remoto.desligar");
  EXPECT_EQ(model.auditoria()[0].subject, "localhost");
}

// Goes through open, repeat open, status, pull, inbox, pull again and off. Along the way it checks
// that the token never appears in replies, status texts or the audit.
TEST_F(WorkspaceRemote, OnPullAndOffKeepTheTokenOutOfSight) {
  model.setAprovarRemoto(true);
  model.setAutorizaTrecho(true);
  enviar(QStringLiteral("/remoto ligar"));
  ASSERT_TRUE(model.remotoEscutando());
  EXPECT_TRUE(model.remoto().startsWith("No ar em 127.0.0.1:"));
  EXPECT_TRUE(model.remoto().endsWith(
      ". Token só na memória, fora da URL e da tela. Pedido remoto fica parado até você puxar e consentir."));
  const std::string segredo = token();
  // Checks the shape only: 49 characters, and from index 13 on no character changes under toUpper.
  // The value itself is not checked.
  ASSERT_EQ(segredo.size(), 49u);
  EXPECT_EQ(segredo.substr(13), QString::fromStdString(segredo.substr(13)).toUpper().toStdString());
  const quint16 porta = portaDe(model.remoto());
  // A port other than 0 shows that the request for port 0 was turned into a real ephemeral port.
  ASSERT_NE(porta, 0);

  model.ligarRemoto();
  EXPECT_EQ(model.remoto(), "Já escuta em 127.0.0.1. O token não é exibido.");
  enviar(QStringLiteral("/remoto"));
  EXPECT_EQ(model.remoto(), "Remoto em localhost, sem token na tela.");
  model.puxarPedidoRemoto();
  EXPECT_EQ(model.remoto(), "Nenhum pedido remoto aguardando na estação.");

  const std::string corpo =
      R"({"statement":"Autorizo enviar somente texto desidentificado a um agente.","text":"febre há 3 dias"})";
  const std::string resposta =
      pedir(porta, "POST /inbox HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + segredo +
                       "\r\nX-Kestrova-Client: adq-xoecqs\r\nContent-Length: " + std::to_string(corpo.size()) +
                       "\r\n\r\n" + corpo);
  // The listener accepts the request with 202 but only holds it: the pull below is what moves it
  // into the model.
  ASSERT_TRUE(resposta.starts_with("HTTP/1.1 202 OK\r\n")) << resposta;
  EXPECT_EQ(resposta.find(segredo), std::string::npos);

  model.puxarPedidoRemoto();
  EXPECT_EQ(model.comando(), "febre há 3 dias");
  EXPECT_EQ(model.modulo(), "Fluxo");
  // A pulled request resets the consent box. The run cannot open until the user ticks it again.
  EXPECT_FALSE(model.autorizaTrecho()) << "consent must be given again for a pulled request";
  EXPECT_EQ(model.remoto(),
            "Pedido copiado para o fluxo. Ele só segue se você marcar o consentimento e aprovar o passo.");

  model.desligarRemoto();
  EXPECT_FALSE(model.remotoEscutando());
  EXPECT_EQ(model.remoto(), "Remoto desligado.");
  EXPECT_EQ(token(), "");
  // An empty answer means connect failed: once switched off, the port is closed.
  EXPECT_EQ(pedir(porta, "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), "");

  // Only opening and closing are audited. The repeat open, the status query and both pulls add no
  // entries.
  ASSERT_EQ(model.auditoria().size(), 2u);
  EXPECT_EQ(model.auditoria()[0].action, "remoto.ligar");
  EXPECT_EQ(model.auditoria()[1].action, "remoto.desligar");
  for (const auto& evento : model.auditoria()) {
    EXPECT_EQ(evento.subject.find(segredo), std::string::npos);
    EXPECT_EQ(evento.subject, "localhost");
  }
  EXPECT_TRUE(AuditLog::verify(model.auditoria()));
}

// A second model already holds the port. Binding the same port fails, so the switch stays off and
// nothing is audited.
TEST_F(WorkspaceRemote, APortThatDoesNotOpenLeavesTheSwitchOff) {
  WorkspaceModel primeiro;
  primeiro.setPortaRemota(0);
  primeiro.setAprovarRemoto(true);
  primeiro.ligarRemoto();
  ASSERT_TRUE(primeiro.remotoEscutando());
  model.setPortaRemota(portaDe(primeiro.remoto()));
  model.setAprovarRemoto(true);
  model.ligarRemoto();
  EXPECT_EQ(model.remoto(), "A porta não abriu. Nada ficou escutando.");
  EXPECT_FALSE(model.remotoEscutando());
  EXPECT_TRUE(model.auditoria().empty());
}

// Tracks each badge state in order and counts estadoChanged, to show that each change is sent
// exactly once.
TEST_F(WorkspaceRemote, BadgeFollowsEveryChangeOfTheListener) {
  QSignalSpy mudou(&painel(), &PainelRemoto::estadoChanged);
  EXPECT_EQ(painel().estado(), "desligado");
  EXPECT_EQ(painel().rotulo(), "Desligado");

  const quint16 porta = ligar();
  EXPECT_EQ(painel().estado(), "escutando");
  EXPECT_EQ(painel().rotulo(), "Escutando em localhost");

  ASSERT_TRUE(inbox(porta, "febre há 3 dias").starts_with("HTTP/1.1 202 OK\r\n"));
  ASSERT_TRUE(esperarEstado("pedido"));
  EXPECT_EQ(painel().rotulo(), "Pedido aguardando");
  // While a request waits the token can still be copied. Only the lock takes that away.
  EXPECT_TRUE(painel().podeCopiarToken());
  model.puxarPedidoRemoto();
  EXPECT_EQ(painel().estado(), "escutando");

  // A request left waiting, then eight wrong tokens: the lock wins.
  ASSERT_TRUE(inbox(porta, "tosse seca").starts_with("HTTP/1.1 202 OK\r\n"));
  ASSERT_TRUE(esperarEstado("pedido"));
  // Each wrong token gets a 401. After the eighth, the lock replaces the pending-request state.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(tokenErrado(porta).starts_with("HTTP/1.1 401 ERR\r\n")) << i;
  ASSERT_TRUE(esperarEstado("trancado"));
  EXPECT_EQ(painel().rotulo(), "Trancado após oito falhas");
  EXPECT_FALSE(painel().podeCopiarToken());

  model.desligarRemoto();
  EXPECT_EQ(painel().estado(), "desligado");
  // Runs the event loop for a moment so that any queued change from the stopped listener would
  // land before the state is checked again.
  QTest::qWait(20);  // nothing late from the stopped listener
  EXPECT_EQ(painel().estado(), "desligado");
  // escutando, pedido, escutando, pedido, trancado, desligado: each told once.
  EXPECT_EQ(mudou.count(), 6);
}

TEST_F(WorkspaceRemote, CopyTokenPutsItOnceMarkedSecretAndTakesItBack) {
  auto area = std::make_shared<AreaFalsa>();
  painel().usarAreaTransferencia(area);
  // The clear delay is 30 s by default. It is cut to 40 ms so the clear runs inside the 150 ms
  // waits below. The message text still says 30 seconds.
  EXPECT_EQ(painel().espera(), std::chrono::seconds(30));
  painel().setEspera(std::chrono::milliseconds(40));

  EXPECT_FALSE(painel().podeCopiarToken());
  // Before the listener is on, copying is refused with a "recusa" notice and the clipboard is
  // never touched.
  painel().copiarToken();
  EXPECT_EQ(painel().aviso(), "Ligue o remoto antes de copiar o token.");
  EXPECT_EQ(painel().avisoTipo(), "recusa");
  EXPECT_EQ(area->colocacoes, 0);

  ligar();
  ASSERT_TRUE(painel().podeCopiarToken());
  const std::string segredo = token();
  painel().copiarToken();
  ASSERT_EQ(area->colocacoes, 1);
  const QMimeData* dados = area->dados();
  ASSERT_NE(dados, nullptr);
  EXPECT_EQ(dados->text().toStdString(), segredo);
  EXPECT_EQ(dados->data(QStringLiteral("x-kde-passwordManagerHint")), "secret");
  // Exactly two formats: the plain text and the password-manager hint with value "secret".
  EXPECT_EQ(dados->formats(), QStringList({"text/plain", "x-kde-passwordManagerHint"}));
  EXPECT_EQ(painel().aviso(), "Token copiado para a área de transferência. Ele sai de lá em 30 segundos.");
  EXPECT_EQ(painel().avisoTipo(), "sucesso");

  QTest::qWait(150);
  // The timed clear empties the clipboard only when it still holds the data this panel put there.
  EXPECT_EQ(area->dados(), nullptr) << "an unchanged clipboard is cleared";
  EXPECT_EQ(area->limpezas, 1);
  EXPECT_EQ(painel().aviso(), "O token saiu da área de transferência.");

  // Something else replaced it in between: that is left alone.
  painel().copiarToken();
  // The replacement happens after the copy and before the timer fires. When the timer fires it
  // finds other data, so it leaves it alone and limpezas stays at 1.
  area->substituir(QStringLiteral("texto que o usuário copiou depois"));
  QTest::qWait(150);
  ASSERT_NE(area->dados(), nullptr);
  EXPECT_EQ(area->dados()->text(), "texto que o usuário copiou depois");
  EXPECT_EQ(area->limpezas, 1);
  EXPECT_EQ(painel().aviso(), "A área de transferência já tinha outra coisa. Nada foi apagado.");

  // The audit knows that a token was copied, never which.
  std::vector<std::string> acoes;
  for (const auto& evento : model.auditoria()) {
    acoes.push_back(evento.action);
    EXPECT_EQ(evento.subject.find(segredo), std::string::npos);
    EXPECT_EQ(evento.subject.find(segredo.substr(13)), std::string::npos);
  }
  // Both copies are audited under the subject "token". The second is logged even though its clear
  // was skipped later.
  EXPECT_EQ(acoes, (std::vector<std::string>{"remoto.ligar", "remoto.copiar", "remoto.copiar"}));
  EXPECT_EQ(model.auditoria().back().subject, "token");
  EXPECT_TRUE(AuditLog::verify(model.auditoria()));
  // Checks the tail of the token against every text the user can see: notice, badge label and
  // status.
  for (const QString& texto : {painel().aviso(), painel().rotulo(), model.remoto()}) {
    EXPECT_FALSE(texto.contains(QString::fromStdString(segredo.substr(13)))) << texto.toStdString();
  }

  model.desligarRemoto();
  EXPECT_FALSE(painel().podeCopiarToken());
}

// Two refusals, each checked against the clipboard or the audit: no clipboard wired, and a locked
// listener. Only the open is logged.
TEST_F(WorkspaceRemote, CopyTokenRefusalsTouchNeitherClipboardNorAudit) {
  const quint16 porta = ligar();
  // No clipboard has been given to the panel yet, so this is an "erro" rather than a "recusa".
  painel().copiarToken();
  EXPECT_EQ(painel().aviso(), "Área de transferência indisponível. Nada foi copiado.");
  EXPECT_EQ(painel().avisoTipo(), "erro");

  auto area = std::make_shared<AreaFalsa>();
  painel().usarAreaTransferencia(area);
  // The answers are ignored here; only reaching the lock matters.
  for (int i = 0; i < 8; ++i) tokenErrado(porta);
  ASSERT_TRUE(esperarEstado("trancado"));
  painel().copiarToken();
  EXPECT_EQ(painel().aviso(), "O listener trancou após oito falhas. Desligue e ligue de novo para ter um token novo.");
  EXPECT_EQ(area->colocacoes, 0);
  ASSERT_EQ(model.auditoria().size(), 1u);
  EXPECT_EQ(model.auditoria()[0].action, "remoto.ligar");
}

}  // namespace
}  // namespace kv
