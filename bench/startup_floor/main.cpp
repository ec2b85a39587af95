// The floor of start-up: a bare Qt Quick Controls window with the web engine
// initialised and nothing else. bench/startup.sh runs it beside the real
// application and prints how far above this floor the application is.
// It prints the same figures as the application with KESTROVA_MEDIR=1.

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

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

constexpr char kJanela[] = R"(import QtQuick
import QtQuick.Controls.Basic
ApplicationWindow {
    width: 1280
    height: 800
    visible: true
    title: "Piso"
    color: "#F4F7F6"
}
)";

}  // namespace

int main(int argc, char* argv[]) {
  std::printf("main-ns %lld\n", agoraNs());
  QtWebEngineQuick::initialize();
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  std::printf("aplicacao-ns %lld\naplicacao-kb %ld\n", agoraNs(), picoDeMemoriaKb());

  QQmlApplicationEngine engine;
  engine.loadData(QByteArray(kJanela));
  if (engine.rootObjects().isEmpty()) return 1;
  std::printf("qml-carregado-ns %lld\nqml-carregado-kb %ld\n", agoraNs(), picoDeMemoriaKb());
  auto* janela = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (!janela) return 1;
  QObject::connect(
      janela, &QQuickWindow::frameSwapped, &app,
      [] {
        std::printf("primeiro-quadro-ns %lld\npico-rss-kb %ld\n", agoraNs(), picoDeMemoriaKb());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      },
      Qt::SingleShotConnection);
  return QGuiApplication::exec();
}
