#pragma once
// Holds the tracker block list at the request level for one web profile:
// typed and followed navigations, redirects, frames and every sub-resource a
// page asks for meet the same list as a typed address. Created in QML beside
// the profile it guards (`perfil: perfil`).

#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

class QQuickWebEngineProfile;

namespace kv {

class FiltroRastreadores : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
  QML_ELEMENT
  // The WebEngineProfile to guard; set it before the view loads anything.
  Q_PROPERTY(QObject* perfil READ perfil WRITE setPerfil NOTIFY perfilChanged)
  // Requests refused since this filter was made.
  Q_PROPERTY(int bloqueados READ bloqueados NOTIFY bloqueadosChanged)

 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  ~FiltroRastreadores() override;

  QObject* perfil() const;
  void setPerfil(QObject* perfil);
  int bloqueados() const { return bloqueados_; }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  // True when a request to this address must not leave the machine.
  Q_INVOKABLE static bool bloqueia(const QUrl& url);
  // Why a page at this address is refused, as the address field would say it.
  Q_INVOKABLE static QString motivo(const QUrl& url);

 signals:
  void perfilChanged();
  void bloqueadosChanged();
  // The page itself (a typed address, a link or a redirect) was refused;
  // the reason is the one the address field would give.
  void paginaBloqueada(const QString& endereco, const QString& motivo);

 private:
  QPointer<QQuickWebEngineProfile> perfil_;
  int bloqueados_ = 0;
};

}  // namespace kv
