/*
 * Renders a named SVG icon from the application's resources into a transparent image, after
 * replacing its "currentColor" text with the colour taken from the id.
 */
#include "IconeProvider.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace kv {

IconeProvider::IconeProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconeProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  // The colour's hex digits follow the last slash (a "#" would start a URL
  // fragment); icon names hold dots, never slashes.
  const qsizetype barra = id.lastIndexOf(QLatin1Char('/'));
  const QString nome = barra < 0 ? id : id.left(barra);
  // With no slash, the whole id is the name and the colour is black; "seta.direita/ff8800" gives
  // the name "seta.direita" and the colour "#ff8800".
  const QString cor = barra < 0 ? QStringLiteral("#000000") : QLatin1Char('#') + id.mid(barra + 1);

  // A missing or empty requested size falls back to 48 by 48.
  const QSize alvo = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(48, 48);
  QImage imagem(alvo, QImage::Format_ARGB32_Premultiplied);
  imagem.fill(Qt::transparent);
  if (size) *size = alvo;

  QFile arquivo(QStringLiteral(":/Kestrova/qml/icons/") + nome + QStringLiteral(".svg"));
  // A missing icon yields a blank transparent image of the target size, not an error.
  if (!arquivo.open(QIODevice::ReadOnly)) return imagem;
  QByteArray svg = arquivo.readAll();
  svg.replace("currentColor", cor.toLatin1());

  QSvgRenderer desenho(svg);
  QPainter pintor(&imagem);
  pintor.setRenderHint(QPainter::Antialiasing);
  desenho.render(&pintor);
  return imagem;
}

}  // namespace kv
