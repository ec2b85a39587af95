// Application entry: one window over the workspace and interface models.
//
// Two switches serve the tooling, never the user:
//   KESTROVA_MEDIR=1         prints the wall-clock time and the peak resident
//                            memory at the first frame and again once the
//                            workspace is built, then quits (bench/startup.sh).
//   KESTROVA_CAPTURA=<png>   saves the window 1.5 s after its first frame (or
//                            KESTROVA_CAPTURA_MS later), then quits (the end-to-end test).

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "ConsoleLocal.hpp"
#include "InterfaceModel.hpp"
#include "Opcoes.hpp"
#include "Preparo.hpp"
#include "ProxyNavegacao.hpp"
#include "WorkspaceModel.hpp"
#include "kv/browser/resolver_rules.hpp"
#include "kv/core/open_file_limit.hpp"

Q_IMPORT_QML_PLUGIN(KestrovaPlugin)

namespace {

// Peak resident set size so far, in kB, from the kernel's own accounting.
long picoDeMemoriaKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& linha : status.readAll().split('\n')) {
    if (linha.startsWith("VmHWM:")) return linha.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

long long agoraNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// The arguments with the block list's resolver rules for the web engine, so
// that no request of a page (a redirected image or script included) can reach
// a blocked host. The engine reads its switches from the arguments after
// --webEngineArgs, or, when QTWEBENGINE_CHROMIUM_FLAGS is set, only from that
// variable; the rules go last in both so that they win over an earlier value.
std::vector<std::string> comRegrasDoResolvedor(int argc, char* argv[]) {
  std::vector<std::string> argumentos(argv, argv + argc);
  const std::string regras = kv::TrackerPolicy::hostResolverSwitch();
  if (std::find(argumentos.begin(), argumentos.end(), "--webEngineArgs") == argumentos.end()) {
    argumentos.emplace_back("--webEngineArgs");
  }
  argumentos.push_back(regras);
  if (qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The variable splits on blanks outside double quotes; an unclosed quote
    // would swallow the rules into another argument.
    if (flags.count('"') % 2 != 0) flags += '"';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " \"" + QByteArray::fromStdString(regras) + '"');
  }
  return argumentos;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto saida = kv::responderOpcoes(argc, argv)) return *saida;
  const bool medir = qEnvironmentVariable("KESTROVA_MEDIR") == QStringLiteral("1");
  if (medir) std::printf("main-ns %lld\n", agoraNs());
  // The remote listener sizes its connection cap from the open-file limit.
  static_cast<void>(kv::OpenFileLimit::raiseToHardLimit());
  kv::ConsoleLocal::registrarEsquema();
  // Must run before the application object exists.
  QtWebEngineQuick::initialize();
  // Outlive the application object, which keeps referring to them.
  std::vector<std::string> argumentos = comRegrasDoResolvedor(argc, argv);
  const auto proxyNavegacao = kv::ProxyNavegacao::iniciar(argumentos, QProcessEnvironment::systemEnvironment());
  std::vector<char*> ponteiros;
  for (std::string& argumento : argumentos) ponteiros.push_back(argumento.data());
  int quantos = static_cast<int>(ponteiros.size());
  ponteiros.push_back(nullptr);
  QGuiApplication app(quantos, ponteiros.data());
  QGuiApplication::setApplicationName(QStringLiteral("Kestrova"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestrova"));
  QGuiApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
  // Ties the window to its launcher entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kestrova.Kestrova"));
  kv::prepararAparencia();
  if (medir) std::printf("aplicacao-ns %lld\naplicacao-kb %ld\n", agoraNs(), picoDeMemoriaKb());

  kv::WorkspaceModel workspace;
  kv::InterfaceModel interface(&workspace);
  if (medir) std::printf("modelos-ns %lld\nmodelos-kb %ld\n", agoraNs(), picoDeMemoriaKb());

  QQmlApplicationEngine engine;
  kv::prepararMotor(engine, workspace, interface);
  if (medir) std::printf("motor-ns %lld\nmotor-kb %ld\n", agoraNs(), picoDeMemoriaKb());
  engine.load(QUrl(QStringLiteral("qrc:/Kestrova/qml/Main.qml")));
  if (engine.rootObjects().isEmpty()) return 1;
  if (medir) std::printf("qml-carregado-ns %lld\nqml-carregado-kb %ld\n", agoraNs(), picoDeMemoriaKb());
  auto* janela = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (!janela) return 1;

  if (medir) {
    // The workspace is built behind the opening screen, whose animation keeps
    // frames coming: the first frame that holds it marks the end.
    QObject::connect(janela, &QQuickWindow::frameSwapped, &app, [janela, primeiro = true]() mutable {
      const long long agora = agoraNs();
      if (primeiro) std::printf("primeiro-quadro-ns %lld\npico-rss-kb %ld\n", agora, picoDeMemoriaKb());
      primeiro = false;
      if (!janela->property("pronto").toBool()) return;
      std::printf("pronto-ns %lld\npico-rss-pronto-kb %ld\n", agora, picoDeMemoriaKb());
      std::fflush(stdout);
      QObject::disconnect(janela, &QQuickWindow::frameSwapped, qApp, nullptr);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
  }

  const QString captura = qEnvironmentVariable("KESTROVA_CAPTURA");
  if (!captura.isEmpty()) {
    bool numero = false;
    const int atraso = qEnvironmentVariableIntValue("KESTROVA_CAPTURA_MS", &numero);
    QObject::connect(
        janela, &QQuickWindow::frameSwapped, &app,
        [janela, captura, espera = numero && atraso >= 0 ? atraso : 1500] {
          // Let icons, fonts and the section's own loaders settle first.
          QTimer::singleShot(espera, janela, [janela, captura] {
            const bool salvo = janela->grabWindow().save(captura);
            QCoreApplication::exit(salvo ? 0 : 4);
          });
        },
        Qt::SingleShotConnection);
    // A window that never draws fails the run instead of hanging it.
    QTimer::singleShot(30'000, &app, [] { QCoreApplication::exit(3); });
  }

  return QGuiApplication::exec();
}
