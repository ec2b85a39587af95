/*
 * Locates the console front end and maps request paths to files inside it. diretorio tries the
 * installed copy, then the build tree, each through candidato: a canonical directory holding
 * index.html, with owner and write checks on it, its parents and the index file. url reports the
 * private-scheme address only when such a directory exists. arquivoServido resolves each request
 * against that root.
 */
#include "FrontendLocal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kv::FrontendLocal {

namespace {

// Owned by root or this user and writable by no one else.
bool soDoDono(const QString& caminho) {
  // stat follows symbolic links, so the target of a link is the thing judged.
  struct stat info {};
  if (::stat(QFile::encodeName(caminho).constData(), &info) != 0) return false;
  // Compared against the effective user id, the one the process acts as.
  const bool dono = info.st_uid == 0 || info.st_uid == ::geteuid();
  return dono && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<QString> candidato(const QString& caminho) {
  if (caminho.isEmpty()) return std::nullopt;
  const QFileInfo pasta(caminho);
  const QString canonico = pasta.canonicalFilePath();
  if (canonico.isEmpty() || !QFileInfo(canonico).isDir()) return std::nullopt;
  const QFileInfo entrada(canonico + QStringLiteral("/index.html"));
  if (!entrada.isFile()) return std::nullopt;
  QDir acima(canonico);
  // Checks the directory and at most two directories above it, stopping early when cdUp fails at
  // the root. Example: …/share/kestrova/Frontend checks Frontend, kestrova and share.
  for (int i = 0; i < 3; ++i) {
    if (!soDoDono(acima.absolutePath())) return std::nullopt;
    if (!acima.cdUp()) break;
  }
  // The index's canonical path is checked, so a linked index.html is judged by its target.
  if (!soDoDono(entrada.canonicalFilePath())) return std::nullopt;
  return canonico;
}

}  // namespace

QString caminhoNoPacote(const QString& diretorioDoApp) {
  // cleanPath folds the "..": "/opt/k/bin" gives "/opt/k/share/kestrova/Frontend/index.html".
  return QDir::cleanPath(diretorioDoApp + QStringLiteral("/../share/kestrova/Frontend/index.html"));
}

std::optional<QString> diretorio(const QString& diretorioDoApp, const QString& diretorioDaCompilacao) {
  if (!diretorioDoApp.isEmpty()) {
    // path() drops "index.html", leaving the directory that candidato expects.
    if (auto instalado = candidato(QFileInfo(caminhoNoPacote(diretorioDoApp)).path())) return instalado;
  }
  return candidato(diretorioDaCompilacao);
}

std::optional<QString> diretorio() {
  // Without an application instance there is no executable directory, so only the build tree is
  // tried.
  const QString diretorioDoApp = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return diretorio(diretorioDoApp, QStringLiteral(KESTROVA_FRONTEND_COMPILADO));
}

std::optional<QUrl> url() {
  if (!diretorio()) return std::nullopt;
  // The directory never appears in the URL; requests are resolved against it on the serving side.
  return QUrl(QStringLiteral("%1://%2/index.html").arg(QLatin1String(kEsquema), QLatin1String(kHost)));
}

std::optional<QString> arquivoServido(const QString& raiz, const QString& caminho) {
  if (caminho.contains(QLatin1Char('\\')) || caminho.contains(QChar(0))) return std::nullopt;
  // Empty segments are dropped: "//a" gives ["a"], and a path of only slashes is refused.
  const QStringList partes = caminho.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (partes.isEmpty()) return std::nullopt;
  for (const QString& parte : partes) {
    if (parte == QStringLiteral("..") || parte == QStringLiteral(".")) return std::nullopt;
  }
  const QString base = QFileInfo(raiz).canonicalFilePath();
  if (base.isEmpty()) return std::nullopt;
  const QFileInfo alvo(base + QLatin1Char('/') + partes.join(QLatin1Char('/')));
  const QString canonico = alvo.canonicalFilePath();
  // Prefixing with base plus "/" keeps a sibling such as "…/Frontend2" from passing for
  // "…/Frontend" and excludes the root itself. canonicalFilePath is empty for a missing file.
  if (canonico.isEmpty() || !canonico.startsWith(base + QLatin1Char('/'))) return std::nullopt;
  if (!QFileInfo(canonico).isFile()) return std::nullopt;
  return canonico;
}

}  // namespace kv::FrontendLocal
