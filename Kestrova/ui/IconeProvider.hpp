#pragma once
// Draws the application's own monochrome icons in any theme colour:
// "image://icone/<name>/<rrggbb>" renders qml/icons/<name>.svg with its
// strokes and fills in that colour.

#include <QQuickImageProvider>

namespace kv {

class IconeProvider : public QQuickImageProvider {
 public:
  IconeProvider();
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace kv
