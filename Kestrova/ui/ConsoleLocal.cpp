/*
 * Serves a local front end to a QtWebEngine page through a custom URL scheme, reading files from
 * one directory. ManipuladorConsole answers each request: only GET to the expected host, with a
 * directory set, for a path that FrontendLocal::arquivoServido accepts, and a file no larger than
 * 32 MiB. Every refused request fails the job and emits recusado. ConsoleLocal owns the handler,
 * counts those refusals and installs the handler on whichever web engine profile it is given,
 * removing it from the one before. registrarEsquema has to run before the web engine starts,
 * because Qt requires schemes to be registered before the application object exists.
 */
#include "ConsoleLocal.hpp"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QQuickWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "FrontendLocal.hpp"

namespace kv {

namespace {

// 32 MiB. A larger file is refused before any of it is read.
constexpr qint64 kMaiorArquivo = 32 * 1024 * 1024;

// The content types of the files a front end is made of; anything else is
// served as opaque bytes.
QByteArray tipoDe(const QString& caminho) {
  static const QHash<QString, QByteArray> tipos = {
      {QStringLiteral("html"), "text/html"},        {QStringLiteral("css"), "text/css"},
      {QStringLiteral("js"), "text/javascript"},    {QStringLiteral("mjs"), "text/javascript"},
      {QStringLiteral("json"), "application/json"}, {QStringLiteral("svg"), "image/svg+xml"},
      {QStringLiteral("png"), "image/png"},         {QStringLiteral("jpg"), "image/jpeg"},
      {QStringLiteral("jpeg"), "image/jpeg"},       {QStringLiteral("gif"), "image/gif"},
      {QStringLiteral("webp"), "image/webp"},       {QStringLiteral("ico"), "image/x-icon"},
      {QStringLiteral("woff2"), "font/woff2"},      {QStringLiteral("woff"), "font/woff"},
      {QStringLiteral("txt"), "text/plain"},
  };
  // The extension is the text after the last dot, in lower case. "app.min.JS" gives "js" and so
  // "text/javascript". A name with no dot, such as "LICENSE", matches no entry.
  const QString extensao = caminho.section(QLatin1Char('.'), -1).toLower();
  return tipos.value(extensao, "application/octet-stream");
}

}  // namespace

void ManipuladorConsole::requestStarted(QWebEngineUrlRequestJob* pedido) {
  const QUrl url = pedido->requestUrl();
  // Every refusal fails the job and then reports the full URL, which ConsoleLocal counts.
  const auto recusar = [&](QWebEngineUrlRequestJob::Error erro) {
    pedido->fail(erro);
    emit recusado(url.toString());
  };
  // An empty directory means nothing has been set, so every request is denied until setDiretorio
  // runs.
  if (pedido->requestMethod() != "GET" || url.host() != QLatin1String(FrontendLocal::kHost) || diretorio_.isEmpty()) {
    recusar(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The path is decoded before it is checked, so percent-encoded characters reach arquivoServido
  // in their real form.
  const auto arquivo = FrontendLocal::arquivoServido(diretorio_, url.path(QUrl::FullyDecoded));
  if (!arquivo) {
    recusar(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QFile leitura(*arquivo);
  // Failing to open and being too large give the same error.
  if (!leitura.open(QIODevice::ReadOnly) || leitura.size() > kMaiorArquivo) {
    recusar(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The buffer is parented to the job, so it is freed together with the request.
  auto* corpo = new QBuffer(pedido);
  corpo->setData(leitura.readAll());
  corpo->open(QIODevice::ReadOnly);
  pedido->reply(tipoDe(*arquivo), corpo);
}

ConsoleLocal::ConsoleLocal(QObject* parent) : QObject(parent), manipulador_(new ManipuladorConsole(this)) {
  // The counter counts every refusal, whatever its reason, and emits a signal for each one.
  connect(manipulador_, &ManipuladorConsole::recusado, this, [this] {
    ++recusados_;
    emit recusadosChanged();
  });
}

ConsoleLocal::~ConsoleLocal() {
  // Removes the handler from a profile that is still set, so the profile does not keep a handler
  // that is about to be deleted.
  if (perfil_) perfil_->removeUrlSchemeHandler(manipulador_);
}

void ConsoleLocal::registrarEsquema() {
  QWebEngineUrlScheme esquema(FrontendLocal::kEsquema);
  // Host syntax: a request URL carries a host that the handler compares with FrontendLocal::kHost.
  esquema.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // A secure context of its own. Not a "local" scheme: the engine would then
  // hold the page's own style, script and images to the rules of file URLs.
  esquema.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(esquema);
}

QObject* ConsoleLocal::perfil() const { return perfil_; }

void ConsoleLocal::setPerfil(QObject* perfil) {
  // An object that is not a web engine profile becomes null. Passing one while a profile is set
  // therefore uninstalls the handler.
  auto* novo = qobject_cast<QQuickWebEngineProfile*>(perfil);
  if (novo == perfil_) return;
  if (perfil_) perfil_->removeUrlSchemeHandler(manipulador_);
  perfil_ = novo;
  if (perfil_) perfil_->installUrlSchemeHandler(FrontendLocal::kEsquema, manipulador_);
  emit perfilChanged();
}

void ConsoleLocal::setDiretorio(const QString& diretorio) {
  if (diretorio == diretorio_) return;
  diretorio_ = diretorio;
  // The handler keeps its own copy of the directory. It is updated here, so requests see the new
  // directory at once.
  manipulador_->setDiretorio(diretorio);
  emit diretorioChanged();
}

// Gives an empty string when FrontendLocal has no directory. Set as the directory, that makes the
// handler deny every request.
QString ConsoleLocal::diretorioPadrao() { return FrontendLocal::diretorio().value_or(QString()); }

}  // namespace kv
