#pragma once
// Every request of the web engine goes through Kestrova's own filtering proxy
// on loopback: trackers are refused by name (each redirect hop is a new
// request to the proxy), names that land on local addresses are refused, and
// the rest goes out directly or through the user's own proxy. The request
// filter and the resolver rules stay as further layers; this one holds when
// the engine talks to a proxy, where neither of them sees everything.

#include <QProcessEnvironment>
#include <QString>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kv/proxy/filtering_proxy.hpp"

namespace kv {

class ProxyNavegacao {
 public:
  struct Opcoes {
    kv::proxy::NameMap mapName;  // stand-in hosts for tests
    kv::proxy::RefusalReport onRefused;
  };

  // Reads the user's proxy, starts the proxy on a loopback port of its own
  // and rewrites the engine's switches (the arguments after "--webEngineArgs"
  // and, when set, QTWEBENGINE_CHROMIUM_FLAGS) so that the engine uses it for
  // every address, loopback included. Qt's application proxy is left alone:
  // the engine, given one, always reaches loopback directly. Call before the engine makes its first profile. When
  // the user's proxy cannot be spoken or the proxy cannot start, the engine
  // is pointed at a proxy that refuses everything, never left to go direct;
  // aviso() says why.
  static std::unique_ptr<ProxyNavegacao> iniciar(std::vector<std::string>& argumentos,
                                                 const QProcessEnvironment& ambiente, Opcoes opcoes = {});

  ~ProxyNavegacao();

  quint16 porta() const;
  const std::optional<kv::proxy::Endpoint>& superior() const { return superior_; }
  // Empty when all went as configured.
  const QString& aviso() const { return aviso_; }

  // The user's proxy from the engine's switches ("--proxy-server", or none
  // for "--no-proxy-server"), else https_proxy, else http_proxy (either case).
  [[nodiscard]] static std::expected<std::optional<kv::proxy::Endpoint>, kv::proxy::ProxyError> proxyDoUsuario(
      const std::vector<std::string>& switches, const QProcessEnvironment& ambiente);

  // The switches without any proxy switch of the user's, with the proxy at
  // `porta` and "<-loopback>" (the engine otherwise reaches loopback directly).
  [[nodiscard]] static std::vector<std::string> comProxy(const std::vector<std::string>& switches, quint16 porta);

  // QTWEBENGINE_CHROMIUM_FLAGS split as the engine splits it: on blanks
  // outside double quotes, the quotes kept.
  [[nodiscard]] static std::vector<std::string> separar(const std::string& flags);

 private:
  std::unique_ptr<kv::proxy::FilteringProxy> proxy_;
  std::optional<kv::proxy::Endpoint> superior_;
  QString aviso_;
};

}  // namespace kv
