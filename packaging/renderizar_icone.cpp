// Renders the application's SVG icon into the PNG sizes of the hicolor
// theme, so the launcher shows a sharp icon where no SVG loader exists.
//
// Usage: renderizar_icone <icon.svg> <output dir> <name> <size>...
// writes <output dir>/<size>x<size>/apps/<name>.png for each size.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr, "uso: %s <ícone.svg> <diretório> <nome> <tamanho>...\n", argv[0]);
    return 2;
  }
  QSvgRenderer desenho{QString::fromLocal8Bit(argv[1])};
  if (!desenho.isValid()) {
    std::fprintf(stderr, "ícone inválido: %s\n", argv[1]);
    return 1;
  }
  const QString saida = QString::fromLocal8Bit(argv[2]);
  const QString nome = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    bool numero = false;
    const int lado = QString::fromLocal8Bit(argv[i]).toInt(&numero);
    if (!numero || lado <= 0 || lado > 1024) {
      std::fprintf(stderr, "tamanho inválido: %s\n", argv[i]);
      return 2;
    }
    const QString pasta = QStringLiteral("%1/%2x%2/apps").arg(saida).arg(lado);
    QImage imagem(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);
    desenho.render(&pintor);
    pintor.end();
    if (!QDir().mkpath(pasta) || !imagem.save(pasta + QLatin1Char('/') + nome + QStringLiteral(".png"))) {
      std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(pasta));
      return 1;
    }
  }
  return 0;
}
