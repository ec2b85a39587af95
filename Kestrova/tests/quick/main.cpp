// Screen tests over the real QML and the real models, offscreen. Each test
// file gets its own engine and its own pair of models; a small local HTTP
// server stands in for an allowed web address.

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "IconeProvider.hpp"
#include "InterfaceModel.hpp"
#include "WorkspaceModel.hpp"

Q_IMPORT_QML_PLUGIN(KestrovaPlugin)

namespace {

// Answers every request with a small page and counts the requests for "/".
class ServidorLocal : public QObject {
  Q_OBJECT
 public:
  ServidorLocal() {
    connect(&servidor_, &QTcpServer::newConnection, this, &ServidorLocal::aceitar);
    servidor_.listen(QHostAddress::LocalHost, 0);
  }
  quint16 porta() const { return servidor_.serverPort(); }
  int paginas() const { return paginas_; }

 private:
  void aceitar() {
    while (QTcpSocket* conexao = servidor_.nextPendingConnection()) {
      connect(conexao, &QTcpSocket::readyRead, conexao, [this, conexao] {
        const QByteArray pedido = conexao->readAll();
        // "/lento" never answers: the view's own time-out has to stop it.
        if (pedido.startsWith("GET /lento")) return;
        if (pedido.startsWith("GET / ")) ++paginas_;
        const QByteArray corpo = pedido.startsWith("GET / ")
                                     ? QByteArray("<html><body><h1 id='ola'>Página local de teste</h1></body></html>")
                                     : QByteArray();
        const QByteArray estado = corpo.isEmpty() ? "404 Not Found" : "200 OK";
        conexao->write("HTTP/1.1 " + estado +
                       "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                       QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo);
        conexao->disconnectFromHost();
      });
      connect(conexao, &QTcpSocket::disconnected, conexao, &QObject::deleteLater);
    }
  }

  QTcpServer servidor_;
  int paginas_ = 0;
};

ServidorLocal* servidor() {
  static ServidorLocal* unico = new ServidorLocal;
  return unico;
}

struct Modelos {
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
    m.workspace = new kv::WorkspaceModel(motor);
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("KESTROVA_SEM_SPLASH"), QStringLiteral("1"));
    m.interface = new kv::InterfaceModel(m.workspace, ambiente, motor);
    QQmlEngine::setObjectOwnership(m.workspace, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m.interface, QQmlEngine::CppOwnership);
    QObject::connect(motor, &QObject::destroyed, [motor] { porMotor().remove(motor); });
  }
  return m;
}

// What the QML tests need beyond the two models.
class Apoio : public QObject {
  Q_OBJECT
  Q_PROPERTY(int porta READ porta CONSTANT)
  Q_PROPERTY(QString dados READ dados CONSTANT)
  // Where to save screenshots of the tools; empty saves none.
  Q_PROPERTY(QString capturas READ capturas CONSTANT)
 public:
  explicit Apoio(QQmlEngine* motor) : motor_(motor) {}
  int porta() const { return servidor()->porta(); }
  QString dados() const { return QUrl::fromLocalFile(QStringLiteral(KV_TEST_DATA_DIR)).toString(); }
  QString capturas() const { return qEnvironmentVariable("KESTROVA_CAPTURAS"); }
  Q_INVOKABLE int paginasServidas() const { return servidor()->paginas(); }
  // The clock of the greeting, fixed at today's date and this time.
  Q_INVOKABLE void fixarRelogio(int hora, int minuto) {
    const QDateTime quando(QDate(2026, 12, 12), QTime(hora, minuto));
    modelosDe(motor_).interface->setRelogio([quando] { return quando; });
  }
  Q_INVOKABLE void notificarAvisoCurto(int ms) {
    modelosDe(motor_).interface->setDuracaoAviso(std::chrono::milliseconds(ms));
  }

 private:
  QQmlEngine* motor_;
};

class Preparo : public QObject {
  Q_OBJECT
 public:
  Preparo() { QtWebEngineQuick::initialize(); }

 public slots:
  void applicationAvailable() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setFont(QFont(QStringLiteral("Inter"), 12));
    servidor();
    qmlRegisterSingletonType<kv::WorkspaceModel>(
        "Kestrova.Models", 1, 0, "Workspace",
        [](QQmlEngine* motor, QJSEngine*) -> QObject* { return modelosDe(motor).workspace; });
    qmlRegisterSingletonType<kv::InterfaceModel>(
        "Kestrova.Models", 1, 0, "Interface",
        [](QQmlEngine* motor, QJSEngine*) -> QObject* { return modelosDe(motor).interface; });
    qmlRegisterSingletonType<Apoio>("Kestrova.Teste", 1, 0, "Apoio", [](QQmlEngine* motor, QJSEngine*) -> QObject* {
      return new Apoio(motor);
    });
  }

  void qmlEngineAvailable(QQmlEngine* motor) {
    motor->addImportPath(QStringLiteral("qrc:/"));
    motor->addImageProvider(QStringLiteral("icone"), new kv::IconeProvider);
  }
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(telas, Preparo)

#include "main.moc"
