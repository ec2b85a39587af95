/*
 * Tests for ProxyNavegacao, which places a local filtering proxy between the embedded browser
 * engine and the network. separar splits the engine's flag variable, and proxyDoUsuario finds the
 * user's own proxy from switches and environment. comProxy rewrites switches to point at the local
 * proxy. iniciar does all of this: it starts the listener, records the upstream, rewrites both the
 * flag variable and the argument list, and warns when the upstream cannot be used. The last two
 * tests talk to the running proxy over a plain loopback socket.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ProxyNavegacao.hpp"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Latin-1 decoding is enough here because every name and value is ASCII.
QProcessEnvironment ambienteCom(std::initializer_list<std::pair<const char*, const char*>> variaveis) {
  QProcessEnvironment ambiente;
  for (const auto& [nome, valor] : variaveis) ambiente.insert(QString::fromLatin1(nome), QString::fromLatin1(valor));
  return ambiente;
}

// One request to the proxy on loopback; what it answered.
std::string perguntar(quint16 porta, const std::string& pedido) {
  // A failed connect returns an empty answer, which fails the caller's match. MSG_NOSIGNAL on send
  // keeps a closed peer from raising SIGPIPE and ending the test binary.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_port = htons(porta);
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
    ::close(fd);
    return {};
  }
  ::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL);
  std::string resposta;
  char bloco[4096];
  // Reads until the proxy closes the connection, so the whole answer is returned.
  for (ssize_t n; (n = ::recv(fd, bloco, sizeof bloco, 0)) > 0;) resposta.append(bloco, static_cast<std::size_t>(n));
  ::close(fd);
  return resposta;
}

// Splitting is on runs of spaces, and a quoted piece stays whole with its quotes. Blanks alone
// give nothing.
TEST(ProxyNavegacao, SplitsTheEngineVariableLikeTheEngine) {
  EXPECT_THAT(ProxyNavegacao::separar(" --a=1  \"--b=x, y\" --c "), ElementsAre("--a=1", "\"--b=x, y\"", "--c"));
  EXPECT_TRUE(ProxyNavegacao::separar("   ").empty());
}

TEST(ProxyNavegacao, FindsTheUsersProxy) {
  using kv::proxy::Endpoint;
  struct Caso {
    std::vector<std::string> switches;
    QProcessEnvironment ambiente;
    std::optional<Endpoint> esperado;
  };
  // Per these cases, the last --proxy-server wins even when an earlier one is quoted, and a switch
  // beats the environment. --no-proxy-server disables the environment proxy too, HTTPS_PROXY is
  // preferred over http_proxy, and a bypass list alone sets no proxy. Having no proxy is a success
  // holding nullopt, not an error.
  const std::vector<Caso> casos = {
      {{}, {}, std::nullopt},
      {{"--proxy-server=http://corp:3128"}, {}, Endpoint{"corp", 3128}},
      {{"\"--proxy-server=corp:1\"", "--proxy-server=outro:2"}, {}, Endpoint{"outro", 2}},
      {{"--proxy-server=corp:1"}, ambienteCom({{"http_proxy", "http://env:9"}}), Endpoint{"corp", 1}},
      {{"--no-proxy-server"}, ambienteCom({{"http_proxy", "http://env:9"}}), std::nullopt},
      {{}, ambienteCom({{"http_proxy", "http://env:9"}}), Endpoint{"env", 9}},
      {{}, ambienteCom({{"HTTPS_PROXY", "http://seguro:8"}, {"http_proxy", "http://env:9"}}), Endpoint{"seguro", 8}},
      {{"--proxy-bypass-list=*.corp"}, {}, std::nullopt},
  };
  for (const Caso& caso : casos) {
    const auto achado = ProxyNavegacao::proxyDoUsuario(caso.switches, caso.ambiente);
    ASSERT_TRUE(achado) << achado.error().message;
    EXPECT_EQ(*achado, caso.esperado);
  }
  // A PAC file, auto-detect and a SOCKS proxy are errors, and their message opens by quoting the
  // configured proxy.
  for (const std::vector<std::string>& ruins : {std::vector<std::string>{"--proxy-pac-url=http://x/p.pac"},
                                                {"--proxy-auto-detect"},
                                                {"--proxy-server=socks5://127.0.0.1:9050"}}) {
    const auto achado = ProxyNavegacao::proxyDoUsuario(ruins, {});
    ASSERT_FALSE(achado) << ruins.front();
    EXPECT_THAT(achado.error().message, StartsWith("O proxy configurado ("));
  }
}

TEST(ProxyNavegacao, OnlyOurProxySwitchesReachTheEngine) {
  const std::vector<std::string> switches = {"--a",
                                             "--proxy-server=corp:1",
                                             "\"--no-proxy-server\"",
                                             "--proxy-pac-url=x",
                                             "--proxy-auto-detect",
                                             "--proxy-bypass-list=*",
                                             "\"--host-resolver-rules=MAP x ~NOTFOUND\""};
  // Every proxy switch, quoted or not, is dropped, while the others keep their order and quotes.
  // The local proxy switch and the loopback bypass entry are appended last.
  EXPECT_THAT(ProxyNavegacao::comProxy(switches, 4321),
              ElementsAre("--a", "\"--host-resolver-rules=MAP x ~NOTFOUND\"", "--proxy-server=http://127.0.0.1:4321",
                          "--proxy-bypass-list=<-loopback>"));
}

TEST(ProxyNavegacao, StartsTheProxyAndPointsTheEngineAtIt) {
  // The test changes the process-wide variable, so it saves the old value and puts it back at the
  // end.
  const QByteArray antes = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::vector<std::string> argumentos = {"kestrova", "--webEngineArgs", "--proxy-server=velho:1", "--x"};
  const auto ambiente = ambienteCom({{"QTWEBENGINE_CHROMIUM_FLAGS", "--proxy-server=http://corp:3128 --y"}});
  // The upstream comes from the flags in the given environment. In the argument list the old
  // --proxy-server is dropped, --x stays, and the new switches follow it.
  const auto navegacao = ProxyNavegacao::iniciar(argumentos, ambiente);
  ASSERT_NE(navegacao->porta(), 0);
  EXPECT_EQ(navegacao->aviso(), QString());
  EXPECT_EQ(navegacao->superior(), (kv::proxy::Endpoint{"corp", 3128}));
  const std::string nosso = "--proxy-server=http://127.0.0.1:" + std::to_string(navegacao->porta());
  // The flag variable keeps its other flags and ends with the local proxy switch and bypass entry.
  EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString(), "--y " + nosso + " --proxy-bypass-list=<-loopback>");
  EXPECT_THAT(argumentos, ElementsAre("kestrova", "--webEngineArgs", "--x", nosso, "--proxy-bypass-list=<-loopback>"));
  // A block-list proxy: trackers are refused by name.
  EXPECT_THAT(perguntar(navegacao->porta(), "CONNECT ad.doubleclick.net:443 HTTP/1.1\r\n\r\n"),
              HasSubstr("Rastreador bloqueado: ad.doubleclick.net."));
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", antes);
}

TEST(ProxyNavegacao, AProxyItCannotSpeakClosesTheBrowserInsteadOfGoingDirect) {
  std::vector<std::string> argumentos = {"kestrova"};
  // A SOCKS upstream cannot be used. Rather than let the engine go direct, iniciar still points it
  // at the local proxy and warns that pages will not open.
  const auto navegacao = ProxyNavegacao::iniciar(argumentos, ambienteCom({{"https_proxy", "socks5://127.0.0.1:9050"}}));
  EXPECT_THAT(navegacao->aviso().toStdString(), HasSubstr("não vai abrir páginas"));
  EXPECT_THAT(argumentos.back(), "--proxy-bypass-list=<-loopback>");
  // The proxy then answers 403 both to a plain page request and to a loopback CONNECT.
  EXPECT_THAT(perguntar(navegacao->porta(), "GET http://www.exemplo.test/ HTTP/1.1\r\n\r\n"),
              StartsWith("HTTP/1.1 403"));
  EXPECT_THAT(perguntar(navegacao->porta(), "CONNECT 127.0.0.1:8789 HTTP/1.1\r\n\r\n"), StartsWith("HTTP/1.1 403"));
}

}  // namespace
}  // namespace kv
