/*
 * Holds the shared set-up. prepararAparencia sets the window icon, the control style and the
 * default font for the whole process. prepararMotor hands the two models to the engine, then adds
 * the resource import path and the "icone" image provider.
 */
#include "Preparo.hpp"

#include <QtQml/qqmlextensionplugin.h>

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSvgRenderer>

#include "IconeProvider.hpp"
#include "Instancias.hpp"

// Imports the statically linked models QML plugin so its types can be imported.
Q_IMPORT_QML_PLUGIN(Kestrova_ModelsPlugin)

namespace kv {

void prepararAparencia() {
  // Drawn here rather than left to an icon plugin that may be missing: the
  // window manager gets every size it may ask for.
  QSvgRenderer desenho(QStringLiteral(":/kestrova/io.github.kestrova.Kestrova.svg"));
  // If the SVG resource cannot be loaded, no window icon is set, but the style and font are still
  // applied.
  if (desenho.isValid()) {
    QIcon icone;
    for (const int lado : {16, 24, 32, 48, 64, 128, 256}) {
      QPixmap imagem(lado, lado);
      imagem.fill(Qt::transparent);
      QPainter pintor(&imagem);
      desenho.render(&pintor);
      // The painter is ended before the pixmap is added, so the pixmap holds the finished drawing.
      pintor.end();
      icone.addPixmap(imagem);
    }
    QGuiApplication::setWindowIcon(icone);
  }
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QFont fonte(QStringLiteral("Inter"));
  fonte.setPointSizeF(12);
  fonte.setHintingPreference(QFont::PreferNoHinting);
  QGuiApplication::setFont(fonte);
}

void prepararMotor(QQmlEngine& motor, WorkspaceModel& workspace, InterfaceModel& interface) {
  Instancias::entregar(motor, workspace, interface);
  motor.addImportPath(QStringLiteral("qrc:/"));
  // The engine takes ownership of the provider, so each engine gets a new one.
  motor.addImageProvider(QStringLiteral("icone"), new IconeProvider);
}

}  // namespace kv
