/*
 * Runs the browser engine's traffic through a local filtering proxy by rewriting the engine's
 * proxy switches before the engine starts. iniciar reads the user's switches from
 * QTWEBENGINE_CHROMIUM_FLAGS when that variable is set, or otherwise from the arguments after
 * "--webEngineArgs". proxyDoUsuario takes the upstream from those switches or the environment, and
 * FilteringProxy::start opens the loopback listener. comProxy then swaps the user's proxy switches
 * for one that points at that port. separar splits the variable's text the same way the engine
 * does, so tokens keep their quotes when they are joined again.
 */
#include "ProxyNavegacao.hpp"

#include <algorithm>
#include <cstdio>

namespace kv {

namespace {

constexpr const char* kFlagsDoMotor = "QTWEBENGINE_CHROMIUM_FLAGS";

// Switches that choose how the engine reaches the network; only ours stay.
constexpr std::string_view kSwitchesDeProxy[] = {"--proxy-server", "--no-proxy-server", "--proxy-pac-url",
                                                 "--proxy-auto-detect", "--proxy-bypass-list"};

// Removes every double quote, not only the outer ones, so a token such as "--proxy-server=x" in
// quotes still matches a switch name.
std::string semAspas(std::string texto) {
  std::erase(texto, '"');
  return texto;
}

// The switch's name, or empty when the token is not one of the proxy switches.
std::string_view switchDeProxy(const std::string& token) {
  const std::string limpo = semAspas(token);
  for (const std::string_view nome : kSwitchesDeProxy) {
    if (limpo == nome || limpo.starts_with(std::string(nome) + "=")) return nome;
  }
  return {};
}

}  // namespace

// Each double quote toggles the quoted state and is kept in the token. For example, `--a="x y"
// --b` gives `--a="x y"` and `--b`. Runs of blanks give no empty tokens, and an empty text gives
// an empty list.
std::vector<std::string> ProxyNavegacao::separar(const std::string& flags) {
  std::vector<std::string> tokens;
  std::string atual;
  bool entreAspas = false;
  for (const char c : flags) {
    if (c == '"') entreAspas = !entreAspas;
    if ((c == ' ' || c == '\t' || c == '\n') && !entreAspas) {
      if (!atual.empty()) tokens.push_back(std::move(atual));
      atual.clear();
      continue;
    }
    atual.push_back(c);
  }
  if (!atual.empty()) tokens.push_back(std::move(atual));
  return tokens;
}

std::expected<std::optional<kv::proxy::Endpoint>, kv::proxy::ProxyError> ProxyNavegacao::proxyDoUsuario(
    const std::vector<std::string>& switches, const QProcessEnvironment& ambiente) {
  // Stays empty until a switch sets it, so the environment is read only when no proxy switch was
  // given.
  std::optional<std::string> escolhido;  // the engine keeps the last of a repeated switch
  for (const std::string& token : switches) {
    const std::string_view nome = switchDeProxy(token);
    // The bypass list does not choose a proxy; comProxy drops it later.
    if (nome.empty() || nome == "--proxy-bypass-list") continue;
    const std::string limpo = semAspas(token);
    if (nome == "--proxy-server") {
      escolhido = limpo.substr(limpo.find('=') + 1);
    } else if (nome == "--no-proxy-server") {
      escolhido = std::string();
    } else {
      // A PAC URL or auto-detect returns at once, even if a later switch names a server.
      return std::unexpected(kv::proxy::ProxyError{"O proxy configurado (" + limpo +
                                                   ") não pode ser usado: configuração automática não é suportada."});
    }
  }
  if (escolhido) return kv::proxy::parseProxySetting(*escolhido);
  // https_proxy is checked before http_proxy, and lowercase before uppercase. A value that is only
  // blanks is skipped.
  for (const char* variavel : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
    const QString valor = ambiente.value(QString::fromLatin1(variavel));
    if (!valor.trimmed().isEmpty()) return kv::proxy::parseProxySetting(valor.toStdString());
  }
  // A success with no endpoint means no upstream, so the filtering proxy goes out directly.
  return std::optional<kv::proxy::Endpoint>{};
}

std::vector<std::string> ProxyNavegacao::comProxy(const std::vector<std::string>& switches, quint16 porta) {
  std::vector<std::string> saida;
  std::copy_if(switches.begin(), switches.end(), std::back_inserter(saida),
               [](const std::string& token) { return switchDeProxy(token).empty(); });
  saida.push_back("--proxy-server=http://127.0.0.1:" + std::to_string(porta));
  saida.emplace_back("--proxy-bypass-list=<-loopback>");
  return saida;
}

std::unique_ptr<ProxyNavegacao> ProxyNavegacao::iniciar(std::vector<std::string>& argumentos,
                                                        const QProcessEnvironment& ambiente, Opcoes opcoes) {
  auto navegacao = std::unique_ptr<ProxyNavegacao>(new ProxyNavegacao);
  // The engine reads the variable when it is set, and the arguments after
  // --webEngineArgs otherwise.
  const bool porVariavel = ambiente.contains(QString::fromLatin1(kFlagsDoMotor));
  const auto marca = std::find(argumentos.begin(), argumentos.end(), "--webEngineArgs");
  // With the variable set, the arguments after the marker are ignored here; without the marker, no
  // switches are read at all.
  const std::vector<std::string> switchesDoUsuario =
      porVariavel
          ? separar(ambiente.value(QString::fromLatin1(kFlagsDoMotor)).toStdString())
          : std::vector<std::string>(marca == argumentos.end() ? argumentos.end() : marca + 1, argumentos.end());

  kv::proxy::Options opcoesDoProxy;
  opcoesDoProxy.listenOn = kv::proxy::LoopbackPort{};
  opcoesDoProxy.mapName = std::move(opcoes.mapName);
  opcoesDoProxy.onRefused = std::move(opcoes.onRefused);
  const auto usuario = proxyDoUsuario(switchesDoUsuario, ambiente);
  if (usuario) {
    navegacao->superior_ = *usuario;
    opcoesDoProxy.policy = kv::proxy::BlockListPolicy{};
    opcoesDoProxy.upstream = *usuario;
  } else {
    // Going direct would skip a proxy the user chose: nothing leaves instead.
    navegacao->aviso_ = QString::fromStdString(usuario.error().message) +
                        QStringLiteral(" O navegador não vai abrir páginas até que isso seja corrigido.");
    opcoesDoProxy.policy = kv::proxy::AllowListPolicy{};
  }
  auto proxy = kv::proxy::FilteringProxy::start(std::move(opcoesDoProxy));
  // Once the proxy starts, `porta` becomes its real port.
  quint16 porta = 1;  // nothing listens there: every load fails closed
  if (proxy) {
    navegacao->proxy_ = std::move(*proxy);
    porta = navegacao->proxy_->port();
  } else {
    navegacao->aviso_ = QString::fromStdString(proxy.error().message);
  }
  if (!navegacao->aviso_.isEmpty()) std::fprintf(stderr, "kestrova: %s\n", navegacao->aviso_.toUtf8().constData());

  if (porVariavel) {
    std::string flags;
    // Joined with single spaces. The tokens still carry their quotes from separar, so the engine
    // splits them the same way again.
    for (const std::string& token : comProxy(switchesDoUsuario, porta)) flags += (flags.empty() ? "" : " ") + token;
    qputenv(kFlagsDoMotor, QByteArray::fromStdString(flags));
  }
  // The arguments are rewritten as well: harmless when the variable wins.
  if (marca == argumentos.end()) argumentos.emplace_back("--webEngineArgs");
  const auto inicio = std::find(argumentos.begin(), argumentos.end(), "--webEngineArgs") + 1;
  const std::vector<std::string> depois = comProxy(std::vector<std::string>(inicio, argumentos.end()), porta);
  argumentos.erase(inicio, argumentos.end());
  argumentos.insert(argumentos.end(), depois.begin(), depois.end());
  return navegacao;
}

ProxyNavegacao::~ProxyNavegacao() = default;

// Returns 0 when the proxy did not start, even though the engine was given port 1.
quint16 ProxyNavegacao::porta() const { return proxy_ ? proxy_->port() : 0; }

}  // namespace kv
