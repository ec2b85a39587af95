#pragma once
// The studio tool: a project briefing planned into an in-memory skeleton and
// a diff; nothing is read from or written to disk.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>

#include "ModeloComum.hpp"
#include "Resposta.hpp"

namespace kv {

class FerramentaStudio : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Só o workspace cria o studio.")
  Q_PROPERTY(QString briefing READ briefing WRITE setBriefing NOTIFY briefingChanged)
  Q_PROPERTY(kv::Resposta studio READ studio NOTIFY studioChanged)

 public:
  explicit FerramentaStudio(Registro registrar, QObject* parent = nullptr);

  QString briefing() const { return briefing_; }
  Resposta studio() const { return studio_; }
  void setBriefing(const QString& valor);

  Q_INVOKABLE void planejarStudio();

 signals:
  void briefingChanged();
  void studioChanged();

 private:
  Registro registrar_;
  QString briefing_;
  Resposta studio_;
};

}  // namespace kv
