// Screen tests over the real QML and the real models, offscreen. Each test
// file gets its own engine and its own pair of models; a small local HTTP
// server stands in for an allowed web site and a second one for every
// tracker host. The web engine goes through the application's own filtering
// proxy, which sends tracker names to the stand-in tracker and every other
// name to the site, so whatever it lets through is seen. With
// KESTROVA_TESTE_SUPERIOR=1 a third server stands in for the user's own proxy
// (found through http_proxy, as the application finds it).

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPointer>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <functional>
#include <mutex>

#include "ConsoleLocal.hpp"
#include "InterfaceModel.hpp"
#include "Preparo.hpp"
#include "ProxyNavegacao.hpp"
#include "WorkspaceModel.hpp"
#include "kv/browser/resolver_rules.hpp"
#include "kv/core/secret_store.hpp"

Q_IMPORT_QML_PLUGIN(KestrovaPlugin)

namespace {

// A small HTTP/1.1 server on 127.0.0.1 that answers each request from a
// table of paths and counts the requests per path and the connections.
class ServidorLocal : public QObject {
  Q_OBJECT
 public:
  using Rotas = std::function<QByteArray(const QByteArray& caminho)>;
  // The answer that closes the connection without a byte, as a dead site would.
  static constexpr const char* fecharSemResposta = "<fechar>";
  explicit ServidorLocal(Rotas rotas) : rotas_(std::move(rotas)) {
    connect(&servidor_, &QTcpServer::newConnection, this, &ServidorLocal::aceitar);
    servidor_.listen(QHostAddress::LocalHost, 0);
  }
  quint16 porta() const { return servidor_.serverPort(); }
  int pedidos(const QByteArray& caminho) const { return pedidos_.value(caminho); }
  int peloProxy(const QByteArray& caminho) const { return peloProxy_.value(caminho); }
  // Requests that did not come through the filtering proxy.
  int semProxy() const {
    int total = 0;
    for (auto it = pedidos_.cbegin(); it != pedidos_.cend(); ++it) total += it.value() - peloProxy_.value(it.key());
    return total;
  }
  int pedidosCom(const QByteArray& trecho) const {
    int total = 0;
    for (auto it = pedidos_.cbegin(); it != pedidos_.cend(); ++it) total += it.key().contains(trecho) ? it.value() : 0;
    return total;
  }
  int conexoes() const { return conexoes_; }

 private:
  void aceitar() {
    while (QTcpSocket* conexao = servidor_.nextPendingConnection()) {
      ++conexoes_;
      connect(conexao, &QTcpSocket::readyRead, conexao, [this, conexao] {
        QByteArray& recebido = recebidos_[conexao];
        recebido += conexao->readAll();
        if (!recebido.contains("\r\n\r\n")) return;
        const QList<QByteArray> linha = recebido.left(recebido.indexOf("\r\n")).split(' ');
        // The filtering proxy asks every server to close after one answer;
        // the engine on its own keeps its connections.
        const bool peloProxy = recebido.contains("\r\nConnection: close\r\n");
        recebidos_.remove(conexao);
        const QByteArray caminho = linha.size() > 1 ? linha[1] : QByteArray();
        ++pedidos_[caminho];
        if (peloProxy) ++peloProxy_[caminho];
        const QByteArray resposta = rotas_(caminho);
        // An empty answer never comes: the view's own time-out has to stop it.
        if (resposta.isEmpty()) return;
        if (resposta == fecharSemResposta) {
          conexao->abort();
          return;
        }
        conexao->write(resposta);
        conexao->disconnectFromHost();
      });
      connect(conexao, &QTcpSocket::disconnected, conexao, [this, conexao] {
        recebidos_.remove(conexao);
        conexao->deleteLater();
      });
    }
  }

  Rotas rotas_;
  QTcpServer servidor_;
  QHash<QByteArray, int> pedidos_;
  QHash<QByteArray, int> peloProxy_;
  QHash<QTcpSocket*, QByteArray> recebidos_;
  int conexoes_ = 0;
};

QByteArray resposta(const QByteArray& estado, const QByteArray& corpo, const QByteArray& cabecalhos = {}) {
  return "HTTP/1.1 " + estado + "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n" + cabecalhos +
         "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
}

// Stands in for every tracker: the web engine reaches every outside name
// through it, so whatever the filter lets through shows up here as a connection.
ServidorLocal* rastreador() {
  static ServidorLocal* unico = new ServidorLocal([](const QByteArray&) { return resposta("200 OK", "rastreado"); });
  return unico;
}

// Stands in for the user's own proxy: answers every request itself and
// counts them by target ("http://host/path" or "host:port" for a tunnel).
ServidorLocal* superior() {
  static ServidorLocal* unico = new ServidorLocal([](const QByteArray&) { return resposta("200 OK", "imagem"); });
  return unico;
}

bool comSuperior() { return qEnvironmentVariable("KESTROVA_TESTE_SUPERIOR") == QStringLiteral("1"); }

// Tracker names an allowed image and script redirect to.
constexpr const char* rastreadoresPorNome[] = {"pixel.doubleclick.net", "cdn.googletagmanager.com"};

// What the filtering proxy refused, as "host:porta".
struct Recusas {
  std::mutex trava;
  QStringList vistas;
};
Recusas& recusas() {
  static Recusas unicas;
  return unicas;
}

// The allowed site: plain pages, a page full of tracker sub-resources, a
// redirect to a tracker, links, and a path that never answers.
ServidorLocal* servidor() {
  static ServidorLocal* unico = new ServidorLocal([](const QByteArray& caminho) -> QByteArray {
    const auto em = [](const char* host, const char* resto) { return QByteArray("http://") + host + resto; };
    if (caminho == "/") return resposta("200 OK", "<html><body><h1 id='ola'>Página local de teste</h1></body></html>");
    if (caminho == "/lento") return {};
    if (caminho == "/fecha") return ServidorLocal::fecharSemResposta;
    if (caminho == "/permitido.png") return resposta("200 OK", "imagem");
    if (caminho == "/outra") return resposta("200 OK", "<html><body><p id='outra'>Outra página</p></body></html>");
    if (caminho == "/com-rastreador") {
      // Each tracker-bound request adds one letter to `resolvidos` when it has
      // settled, loaded or failed, so a test can count after the last one.
      return resposta(
          "200 OK",
          "<html><head><script>var resolvidos = ''; function resolvido(o) { resolvidos += o; }</script>"
          "<script src='" +
              em("www.googletagmanager.com", "/gtm.js") +
              "' onload=\"resolvido('s')\" onerror=\"resolvido('s')\"></script><link rel='stylesheet' href='" +
              em("static.hotjar.com", "/c.css") +
              "' onload=\"resolvido('c')\" onerror=\"resolvido('c')\"></head><body>"
              "<img src='/permitido.png'><iframe src='/redireciona'></iframe><img src='" +
              em("connect.facebook.net", "/tr.gif") +
              "' onload=\"resolvido('i')\" onerror=\"resolvido('i')\"><iframe src='" +
              em("ad.doubleclick.net", "/quadro") + "'></iframe><script>fetch('" +
              em("www.google-analytics.com", "/collect") +
              "').then(function(){ resolvido('f'); }, function(){ resolvido('f'); });</script>"
              "<p id='pronta'>ok</p></body></html>");
    }
    if (caminho == "/redireciona")
      return resposta("302 Found", {}, "Location: " + em("stats.doubleclick.net", "/alvo") + "\r\n");
    // An allowed image and script that answer with a redirect to a tracker
    // looked up by name, on the stand-in tracker's port.
    const QByteArray portaRastreador = ":" + QByteArray::number(rastreador()->porta());
    if (caminho == "/redireciona-imagem") {
      return resposta("302 Found", {}, "Location: " + em(rastreadoresPorNome[0], "") + portaRastreador + "/p.gif\r\n");
    }
    if (caminho == "/redireciona-script") {
      return resposta("302 Found", {}, "Location: " + em(rastreadoresPorNome[1], "") + portaRastreador + "/gtm.js\r\n");
    }
    if (caminho == "/subrecurso-redirecionado") {
      return resposta("200 OK",
                      "<html><body><p id='falhas'></p><script>function falhou(o) {"
                      " document.getElementById('falhas').textContent += o; }</script>"
                      "<img src='/redireciona-imagem' onerror=\"falhou('i')\">"
                      "<script src='/redireciona-script' onerror=\"falhou('s')\"></script></body></html>");
    }
    if (caminho == "/redireciona-local") return resposta("302 Found", {}, "Location: /outra\r\n");
    // An outside image (its name goes out, directly or through the user's
    // proxy) beside an image that redirects to a tracker.
    if (caminho == "/fora.png") return resposta("200 OK", "imagem");
    if (caminho == "/pelo-proxy") {
      return resposta("200 OK",
                      "<html><body><p id='resolvidos'></p><img src='http://imagens.exemplo.test/fora.png'>"
                      "<img src='/redireciona-imagem' onload=\"resolvidos.textContent += 'i'\""
                      " onerror=\"resolvidos.textContent += 'i'\"><p id='pronta'>ok</p></body></html>");
    }
    if (caminho == "/links") {
      return resposta("200 OK", "<html><body><a id='interno' href='/outra'>interno</a> <a id='rastreador' href='" +
                                    em("www.hotjar.com", "/") + "'>rastreador</a></body></html>");
    }
    return resposta("404 Not Found", {});
  });
  return unico;
}

struct Modelos {
  std::shared_ptr<kv::MemorySecretStore> segredos;
  QPointer<kv::WorkspaceModel> workspace;
  QPointer<kv::InterfaceModel> interface;
};

QHash<QQmlEngine*, Modelos>& porMotor() {
  static QHash<QQmlEngine*, Modelos> mapa;
  return mapa;
}

Modelos& modelosDe(QQmlEngine* motor) {
  Modelos& m = porMotor()[motor];
  if (!m.workspace) {
    m.segredos = std::make_shared<kv::MemorySecretStore>();
    m.workspace = new kv::WorkspaceModel(m.segredos, motor);
    m.workspace->setPortaRemota(0);  // never the real port
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("KESTROVA_SEM_SPLASH"), QStringLiteral("1"));
    m.interface = new kv::InterfaceModel(m.workspace, ambiente, motor);
    QObject::connect(motor, &QObject::destroyed, [motor] { porMotor().remove(motor); });
  }
  return m;
}

// What the QML tests need beyond the two models.
class Apoio : public QObject {
  Q_OBJECT
  Q_PROPERTY(int porta READ porta CONSTANT)
  Q_PROPERTY(int portaRastreador READ portaRastreador CONSTANT)
  // The stand-in for the user's own proxy is in the way.
  Q_PROPERTY(bool comSuperior READ temSuperior CONSTANT)
  Q_PROPERTY(QString dados READ dados CONSTANT)
  // Where to save screenshots of the tools; empty saves none.
  Q_PROPERTY(QString capturas READ capturas CONSTANT)
 public:
  explicit Apoio(QQmlEngine* motor) : motor_(motor) {}
  int porta() const { return servidor()->porta(); }
  int portaRastreador() const { return rastreador()->porta(); }
  bool temSuperior() const { return comSuperior(); }
  // Requests the stand-in for the user's proxy got whose target holds `trecho`.
  Q_INVOKABLE int pedidosAoSuperior(const QString& trecho) const {
    return comSuperior() ? superior()->pedidosCom(trecho.toUtf8()) : 0;
  }
  // Requests the engine sent to the user's proxy itself, skipping the filtering one.
  Q_INVOKABLE int pedidosAoSuperiorSemFiltro() const { return comSuperior() ? superior()->semProxy() : 0; }
  // Connections the filtering proxy refused whose "host:porta" holds `trecho`.
  Q_INVOKABLE int recusasNoProxy(const QString& trecho) const {
    const std::lock_guard trava(recusas().trava);
    return static_cast<int>(recusas().vistas.filter(trecho).size());
  }
  QString dados() const { return QUrl::fromLocalFile(QStringLiteral(KV_TEST_DATA_DIR)).toString(); }
  // A copy of the test console's front end with a symbolic link inside it
  // to a file outside ("segredo.txt" -> /etc/hostname).
  Q_INVOKABLE QString consoleDeTeste() {
    const QString raiz = temporario().filePath(QStringLiteral("console"));
    const QString origem = QStringLiteral(KV_TEST_DATA_DIR "/console");
    for (const QString& relativo : {QStringLiteral("index.html"), QStringLiteral("css/estilo.css"),
                                    QStringLiteral("js/app.js"), QStringLiteral("img/ponto.svg")}) {
      QDir().mkpath(QFileInfo(raiz + QLatin1Char('/') + relativo).path());
      QFile::copy(origem + QLatin1Char('/') + relativo, raiz + QLatin1Char('/') + relativo);
    }
    QFile::link(QStringLiteral("/etc/hostname"), raiz + QStringLiteral("/segredo.txt"));
    return raiz;
  }
  // Plants "Frontend/index.html" two levels above a new working directory;
  // gives the working directory it replaced.
  Q_INVOKABLE QString plantarFrontendAcima() {
    const QString projeto = temporario().filePath(QStringLiteral("projeto"));
    QDir().mkpath(projeto + QStringLiteral("/Frontend"));
    QDir().mkpath(projeto + QStringLiteral("/a/b"));
    QFile plantado(projeto + QStringLiteral("/Frontend/index.html"));
    if (plantado.open(QIODevice::WriteOnly)) plantado.write("<html><body><p id='plantado'>plantado</p></body></html>");
    const QString anterior = QDir::currentPath();
    QDir::setCurrent(projeto + QStringLiteral("/a/b"));
    return anterior;
  }
  Q_INVOKABLE void voltarAoDiretorio(const QString& diretorio) { QDir::setCurrent(diretorio); }
  QString capturas() const { return qEnvironmentVariable("KESTROVA_CAPTURAS"); }
  Q_INVOKABLE int paginasServidas() const { return servidor()->pedidos("/"); }
  Q_INVOKABLE int pedidos(const QString& caminho) const { return servidor()->pedidos(caminho.toUtf8()); }
  // Those of them that came through the filtering proxy.
  Q_INVOKABLE int pedidosPeloProxy(const QString& caminho) const { return servidor()->peloProxy(caminho.toUtf8()); }
  // Everything that reached the stand-in tracker, whatever its name.
  Q_INVOKABLE int conexoesAoRastreador() const { return rastreador()->conexoes(); }
  Q_INVOKABLE QString textoDaArea() const { return QGuiApplication::clipboard()->text(); }
  Q_INVOKABLE QString dicaDaArea() const {
    const QMimeData* dados = QGuiApplication::clipboard()->mimeData();
    return dados ? QString::fromLatin1(dados->data(QStringLiteral("x-kde-passwordManagerHint"))) : QString();
  }
  Q_INVOKABLE void colocarNaArea(const QString& texto) const { QGuiApplication::clipboard()->setText(texto); }
  // The clock of the greeting, fixed at today's date and this time.
  Q_INVOKABLE void fixarRelogio(int hora, int minuto) {
    const QDateTime quando(QDate(2026, 12, 12), QTime(hora, minuto));
    modelosDe(motor_).interface->setRelogio([quando] { return quando; });
  }
  Q_INVOKABLE void encurtarEsperaDoToken(int ms) {
    modelosDe(motor_).workspace->painelRemoto()->setEspera(std::chrono::milliseconds(ms));
  }
  // Posts a request to the workspace's running remote as a companion would,
  // with the token the store holds; true when the listener took it (202).
  Q_INVOKABLE bool enviarAoRemoto(const QString& texto) {
    Modelos& m = modelosDe(motor_);
    const auto token = m.segredos->get("remote-token");
    const auto porta = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(m.workspace->remoto());
    if (!token || !*token || !porta.hasMatch()) return false;
    const QByteArray segredo(reinterpret_cast<const char*>((*token)->data()), static_cast<qsizetype>((*token)->size()));
    const QByteArray corpo =
        QJsonDocument(QJsonObject{{QStringLiteral("statement"), m.workspace->declaracaoConsentimento()},
                                  {QStringLiteral("text"), texto}})
            .toJson(QJsonDocument::Compact);
    QTcpSocket conexao;
    conexao.connectToHost(QHostAddress::LocalHost, porta.captured(1).toUShort());
    if (!conexao.waitForConnected(3000)) return false;
    conexao.write("POST /inbox HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + segredo +
                  "\r\nX-Kestrova-Client: adq-xoecqs\r\nContent-Length: " + QByteArray::number(corpo.size()) +
                  "\r\n\r\n" + corpo);
    QByteArray resposta;
    while (conexao.waitForReadyRead(3000)) resposta += conexao.readAll();
    return resposta.startsWith("HTTP/1.1 202");
  }
  // A fake agent tool (a /bin/sh body) on a temporary search path that the
  // real run of this engine's workspace then looks tools up on, and only there.
  Q_INVOKABLE void instalarAgente(const QString& executavel, const QString& corpo) {
    if (!agentes_) {
      agentes_ = std::make_unique<QTemporaryDir>();
      QDir(agentes_->path()).mkdir(QStringLiteral("bin"));
      kv::ExecucaoAgentes::Configuracao configuracao;
      configuracao.ajustes.initProgram = KV_SANDBOX_INIT;
      configuracao.caminhoBusca = (agentes_->path() + QStringLiteral("/bin")).toStdString();
      configuracao.limiteSegundos = 60;
      modelosDe(motor_).workspace->execucao()->configurar(std::move(configuracao));
    }
    QFile arquivo(agentes_->path() + QStringLiteral("/bin/") + executavel);
    arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate);
    arquivo.write("#!/bin/sh\n" + corpo.toUtf8() + "\n");
    arquivo.close();
    arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  Q_INVOKABLE void notificarAvisoCurto(int ms) {
    modelosDe(motor_).interface->setDuracaoAviso(std::chrono::milliseconds(ms));
  }

 private:
  QTemporaryDir& temporario() {
    if (!temporario_) temporario_ = std::make_unique<QTemporaryDir>();
    return *temporario_;
  }

  QQmlEngine* motor_;
  std::unique_ptr<QTemporaryDir> temporario_;
  std::unique_ptr<QTemporaryDir> agentes_;
};

class Preparo : public QObject {
  Q_OBJECT
 public:
  Preparo() {
    kv::ConsoleLocal::registrarEsquema();
    QtWebEngineQuick::initialize();
  }

 public slots:
  void applicationAvailable() {
    kv::prepararAparencia();
    // The application's resolver rules, in the quotes that keep their blanks
    // inside one switch, then the filtering proxy as the application starts
    // it. The engine reads the switches when its first profile is made,
    // after this point.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " \"" +
                                           QByteArray::fromStdString(kv::TrackerPolicy::hostResolverSwitch()) + '"')
                                              .trimmed());
    if (comSuperior()) qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(superior()->porta()));
    const quint16 portaRastreador = rastreador()->porta();
    const quint16 portaSite = servidor()->porta();
    kv::ProxyNavegacao::Opcoes opcoes;
    opcoes.mapName = [portaRastreador, portaSite](std::string_view host, std::uint16_t) {
      return std::optional<kv::proxy::Endpoint>(
          kv::proxy::Endpoint{"127.0.0.1", kv::TrackerPolicy::isTracker(host) ? portaRastreador : portaSite});
    };
    opcoes.onRefused = [](const std::string& hostPorta) {
      const std::lock_guard trava(recusas().trava);
      recusas().vistas.append(QString::fromStdString(hostPorta));
    };
    std::vector<std::string> semArgumentos;
    proxy_ = kv::ProxyNavegacao::iniciar(semArgumentos, QProcessEnvironment::systemEnvironment(), std::move(opcoes));
    servidor();
    qmlRegisterSingletonType<Apoio>("Kestrova.Teste", 1, 0, "Apoio",
                                    [](QQmlEngine* motor, QJSEngine*) -> QObject* { return new Apoio(motor); });
  }

  // Each test file gets its own engine and its own pair of models, set up
  // exactly as the application sets up its own.
  void qmlEngineAvailable(QQmlEngine* motor) {
    Modelos& m = modelosDe(motor);
    kv::prepararMotor(*motor, *m.workspace, *m.interface);
  }

 private:
  std::unique_ptr<kv::ProxyNavegacao> proxy_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(telas, Preparo)

#include "main.moc"
