// Application entry: one window over the workspace model.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "WorkspaceModel.hpp"

int main(int argc, char* argv[]) {
  // Must run before the application object exists.
  QtWebEngineQuick::initialize();
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Kestrova"));
  QGuiApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));

  kv::WorkspaceModel workspace;
  qmlRegisterSingletonInstance("Kestrova.Models", 1, 0, "Workspace", &workspace);

  QQmlApplicationEngine engine;
  QObject::connect(
      &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
      Qt::QueuedConnection);
  engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
  return QGuiApplication::exec();
}
