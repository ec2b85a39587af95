/*
 * Installs itself as the request interceptor of one QQuickWebEngineProfile and refuses every
 * request whose host the tracker policy names, counting each refusal. setPerfil moves the
 * interception from one profile to another and the destructor detaches it. interceptRequest asks
 * bloqueia for each request, and only when the refused request is the main frame does it ask
 * motivo for the message carried by paginaBloqueada.
 */
#include "FiltroRastreadores.hpp"

#include <QQuickWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <variant>

#include "kv/browser/private_container.hpp"
#include "kv/browser/tracker_policy.hpp"
#include "kv/browser/url.hpp"

namespace kv {

FiltroRastreadores::~FiltroRastreadores() {
  if (perfil_) perfil_->setUrlRequestInterceptor(nullptr);
}

QObject* FiltroRastreadores::perfil() const { return perfil_; }

void FiltroRastreadores::setPerfil(QObject* perfil) {
  auto* novo = qobject_cast<QQuickWebEngineProfile*>(perfil);
  // An object that is not a profile casts to null, so passing one detaches the current profile
  // just as passing null does.
  if (novo == perfil_) return;
  // The old profile is detached first so it stops calling into this filter.
  if (perfil_) perfil_->setUrlRequestInterceptor(nullptr);
  perfil_ = novo;
  if (perfil_) perfil_->setUrlRequestInterceptor(this);
  emit perfilChanged();
}

bool FiltroRastreadores::bloqueia(const QUrl& url) {
  // The engine's own canonical host, in its ASCII form; the policy maps it
  // once more and refuses what it cannot map.
  return TrackerPolicy::isTracker(url.host(QUrl::FullyEncoded).toStdString());
}

QString FiltroRastreadores::motivo(const QUrl& url) {
  if (const auto analisado = parseUrl(url.toString(QUrl::FullyEncoded).toStdString())) {
    const auto decisao = TrackerPolicy::decide(*analisado, PrivateContainer::ephemeral());
    if (const auto* bloqueio = std::get_if<navigation::Block>(&decisao))
      return QString::fromStdString(bloqueio->reason);
  }
  // This generic message is used when the address does not parse or the policy's decision is not a
  // Block.
  return QStringLiteral("Rastreador bloqueado: %1.").arg(url.host(QUrl::FullyEncoded));
}

void FiltroRastreadores::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  if (!bloqueia(url)) return;
  info.block(true);
  ++bloqueados_;
  emit bloqueadosChanged();
  // Sub-resources and frames are only counted; only a refused main page is reported with its
  // reason.
  if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
  emit paginaBloqueada(url.toString(QUrl::FullyEncoded), motivo(url));
}

}  // namespace kv
