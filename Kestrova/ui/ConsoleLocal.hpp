#pragma once
// Serves the web console's front end to one web profile through the private
// "kestrova-console" scheme: only files inside one directory are answered
// (no "..", no symbolic link out of it, nothing else of the disk), so the
// page needs no access to file URLs at all. Created in QML beside the profile
// it serves (`perfil: perfil`).

#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class QQuickWebEngineProfile;

namespace kv {

class ManipuladorConsole : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void setDiretorio(const QString& diretorio) { diretorio_ = diretorio; }
  void requestStarted(QWebEngineUrlRequestJob* pedido) override;

 signals:
  void recusado(const QString& endereco);

 private:
  QString diretorio_;
};

class ConsoleLocal : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The WebEngineProfile to serve; set it before the view loads anything.
  Q_PROPERTY(QObject* perfil READ perfil WRITE setPerfil NOTIFY perfilChanged)
  // The directory served; empty serves nothing.
  Q_PROPERTY(QString diretorio READ diretorio WRITE setDiretorio NOTIFY diretorioChanged)
  // The application's own front end, or empty when there is none.
  Q_PROPERTY(QString diretorioPadrao READ diretorioPadrao CONSTANT)
  // Requests refused since this element was made.
  Q_PROPERTY(int recusados READ recusados NOTIFY recusadosChanged)

 public:
  explicit ConsoleLocal(QObject* parent = nullptr);
  ~ConsoleLocal() override;

  // Must run before the web engine starts (before QtWebEngineQuick::initialize).
  static void registrarEsquema();

  QObject* perfil() const;
  void setPerfil(QObject* perfil);
  QString diretorio() const { return diretorio_; }
  void setDiretorio(const QString& diretorio);
  static QString diretorioPadrao();
  int recusados() const { return recusados_; }

 signals:
  void perfilChanged();
  void diretorioChanged();
  void recusadosChanged();

 private:
  QPointer<QQuickWebEngineProfile> perfil_;
  ManipuladorConsole* manipulador_;
  QString diretorio_;
  int recusados_ = 0;
};

}  // namespace kv
