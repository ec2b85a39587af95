#pragma once
// The audit trail as the security screen shows it: the session's events
// newest first, whether the hash chain holds (and where it breaks when it
// does not), the count and the manifest hash of the whole list. A new event
// is one row inserted at the top; only another kind of change (a list that
// is not the old one plus new events) draws the rows again.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>
#include <string>
#include <vector>

#include "ModeloLista.hpp"
#include "kv/core/audit_log.hpp"

namespace kv {

class PainelAuditoria : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A auditoria vem do workspace.")
  // One row per event, newest first: hora ("HH:mm:ss", local time), acao, assunto.
  Q_PROPERTY(kv::ModeloLista* modelo READ modelo CONSTANT)
  Q_PROPERTY(int contagem READ contagem NOTIFY mudou)
  Q_PROPERTY(bool integra READ integra NOTIFY mudou)
  // "Cadeia íntegra", or the first event where the chain breaks.
  Q_PROPERTY(QString cadeia READ cadeia NOTIFY mudou)
  // AuditLog::manifestHash of the whole list, oldest first.
  Q_PROPERTY(QString manifesto READ manifesto NOTIFY mudou)

 public:
  explicit PainelAuditoria(QObject* parent = nullptr);

  ModeloLista* modelo() const { return modelo_; }
  // The rows as maps, newest first.
  QVariantList eventos() const { return modelo_->comoLista(); }
  int contagem() const { return contagem_; }
  bool integra() const { return integra_; }
  QString cadeia() const { return cadeia_; }
  QString manifesto() const { return manifesto_; }

  // `segredos`: texts that must never be drawn (the remote token); they are
  // hidden should one ever reach a subject.
  void atualizar(const std::vector<AuditEvent>& eventos, const std::vector<std::string>& segredos);

  // Index (oldest first) of the first event that breaks the chain by the
  // rule AuditLog::verify applies; none when the chain holds.
  static std::optional<std::size_t> primeiraQuebra(const std::vector<AuditEvent>& eventos);

 signals:
  void mudou();

 private:
  ModeloLista* modelo_;  // a child
  // What the rows were drawn from: the newest event's hash and the hidden texts.
  std::string ultimoHash_;
  std::vector<std::string> segredos_;
  int contagem_ = 0;
  bool integra_ = true;
  QString cadeia_;
  QString manifesto_;
};

}  // namespace kv
