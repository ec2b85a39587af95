#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "WorkspaceModel.hpp"
#include "kv/core/audit_log.hpp"
#include "kv/core/secret_store.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

// One request on a fresh connection, the whole answer back ("" when refused).
std::string pedir(quint16 porta, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(porta);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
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

class WorkspaceRemote : public ::testing::Test {
 protected:
  WorkspaceRemote() : segredos(std::make_shared<MemorySecretStore>()), model(segredos) {
    model.setPortaRemota(0);  // any free port: tests never take the real one
  }
  std::string token() {
    const auto bytes = segredos->get("remote-token");
    return bytes && *bytes ? std::string((*bytes)->begin(), (*bytes)->end()) : std::string();
  }
  void enviar(const QString& linha) {
    model.setComando(linha);
    model.enviarComando();
  }

  std::shared_ptr<MemorySecretStore> segredos;
  WorkspaceModel model;
};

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

TEST_F(WorkspaceRemote, OnPullAndOffKeepTheTokenOutOfSight) {
  model.setAprovarRemoto(true);
  model.setAutorizaTrecho(true);
  enviar(QStringLiteral("/remoto ligar"));
  ASSERT_TRUE(model.remotoEscutando());
  EXPECT_TRUE(model.remoto().startsWith("No ar em 127.0.0.1:"));
  EXPECT_TRUE(model.remoto().endsWith(
      ". Token só na memória, fora da URL e da tela. Pedido remoto fica parado até você puxar e consentir."));
  const std::string segredo = token();
  ASSERT_EQ(segredo.size(), 49u);
  EXPECT_EQ(segredo.substr(13), QString::fromStdString(segredo.substr(13)).toUpper().toStdString());
  const quint16 porta = portaDe(model.remoto());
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
  ASSERT_TRUE(resposta.starts_with("HTTP/1.1 202 OK\r\n")) << resposta;
  EXPECT_EQ(resposta.find(segredo), std::string::npos);

  model.puxarPedidoRemoto();
  EXPECT_EQ(model.comando(), "febre há 3 dias");
  EXPECT_EQ(model.modulo(), "Fluxo");
  EXPECT_FALSE(model.autorizaTrecho()) << "consent must be given again for a pulled request";
  EXPECT_EQ(model.remoto(),
            "Pedido copiado para o fluxo. Ele só segue se você marcar o consentimento e aprovar o passo.");

  model.desligarRemoto();
  EXPECT_FALSE(model.remotoEscutando());
  EXPECT_EQ(model.remoto(), "Remoto desligado.");
  EXPECT_EQ(token(), "");
  EXPECT_EQ(pedir(porta, "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), "");

  ASSERT_EQ(model.auditoria().size(), 2u);
  EXPECT_EQ(model.auditoria()[0].action, "remoto.ligar");
  EXPECT_EQ(model.auditoria()[1].action, "remoto.desligar");
  for (const auto& evento : model.auditoria()) {
    EXPECT_EQ(evento.subject.find(segredo), std::string::npos);
    EXPECT_EQ(evento.subject, "localhost");
  }
  EXPECT_TRUE(AuditLog::verify(model.auditoria()));
}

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

}  // namespace
}  // namespace kv
