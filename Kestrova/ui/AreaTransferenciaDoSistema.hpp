#pragma once
// Puts the system clipboard behind the remote tool's model and the real
// run's. The model knows only its Qt Core interface; the screen creates this
// element with `painel: Workspace.painelRemoto` (or `Workspace.execucao`),
// which is all the wiring there is.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>

namespace kv {

class AreaTransferenciaDoSistema : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* painel READ painel WRITE setPainel NOTIFY painelChanged)

 public:
  using QObject::QObject;

  QObject* painel() const { return painel_; }
  // A PainelRemoto or an ExecucaoAgentes; anything else is ignored.
  void setPainel(QObject* painel);

 signals:
  void painelChanged();

 private:
  QPointer<QObject> painel_;
};

}  // namespace kv
