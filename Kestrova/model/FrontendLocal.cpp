#include "FrontendLocal.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kv::FrontendLocal {

namespace {

constexpr int kDiretoriosProcurados = 5;  // the start directory and four ancestors

bool ehArquivo(const QString& caminho) {
  const QFileInfo info(caminho);
  return info.exists() && info.isFile();
}

}  // namespace

QString caminhoNoPacote(const QString& diretorioDoApp) {
  return QDir::cleanPath(diretorioDoApp + QStringLiteral("/../share/kestrova/Frontend/index.html"));
}

std::optional<QUrl> url(const QString& diretorioDoApp, const QString& diretorioInicial) {
  if (!diretorioDoApp.isEmpty()) {
    const QString noPacote = caminhoNoPacote(diretorioDoApp);
    if (ehArquivo(noPacote)) return QUrl::fromLocalFile(noPacote);
  }
  if (diretorioInicial.isEmpty()) return std::nullopt;
  QDir dir(QDir::cleanPath(QDir(diretorioInicial).absolutePath()));
  for (int i = 0; i < kDiretoriosProcurados; ++i) {
    const QString candidato = dir.filePath(QStringLiteral("Frontend/index.html"));
    if (ehArquivo(candidato)) return QUrl::fromLocalFile(QDir::cleanPath(candidato));
    if (!dir.cdUp()) break;
  }
  return std::nullopt;
}

std::optional<QUrl> url() {
  const QString diretorioDoApp = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return url(diretorioDoApp, QDir::currentPath());
}

}  // namespace kv::FrontendLocal
