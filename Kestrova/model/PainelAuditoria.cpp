/*
 * Turns the audit events into rows ordered newest first and computes the chain's summary: count,
 * integrity, where the chain breaks, and the manifest hash. atualizar decides whether the new list
 * is the old one plus appended events, which are inserted at the top, or anything else, which
 * replaces every row. It emits mudou only when the rows or a summary value changed.
 */
#include "PainelAuditoria.hpp"

#include <QDateTime>
#include <QVariantMap>
#include <cmath>

#include "ModeloComum.hpp"
#include "kv/core/redactor.hpp"

namespace kv {

namespace {

QString hora(double occurredAt) {
  // occurredAt is in seconds and is rounded to whole milliseconds, so 1.2345 s gives 1235 ms.
  const auto ms = static_cast<qint64>(std::llround(occurredAt * 1000.0));
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

PainelAuditoria::PainelAuditoria(QObject* parent)
    : QObject(parent), modelo_(new ModeloLista({"hora", "acao", "assunto"}, this)) {
  // Running an update on an empty list fills cadeia and manifesto from the start instead of
  // leaving them empty.
  atualizar({}, {});
}

std::optional<std::size_t> PainelAuditoria::primeiraQuebra(const std::vector<AuditEvent>& eventos) {
  return AuditLog::firstBreak(eventos);
}

void PainelAuditoria::atualizar(const std::vector<AuditEvent>& eventos, const std::vector<std::string>& segredos) {
  const Redactor redactor{segredos};
  const auto linha = [&](const AuditEvent& e) {
    return QVariantMap{
        {QStringLiteral("hora"), hora(e.occurredAt)},
        {QStringLiteral("acao"), qs(KVLog::line(e.action, redactor))},
        {QStringLiteral("assunto"), qs(KVLog::line(e.subject, redactor))},
    };
  };
  // Appended events only: the rows already drawn stay as they are.
  const auto jaDesenhados = static_cast<std::size_t>(modelo_->count());
  // With 4 rows drawn and 6 events, this holds only if the secrets are the same and event 3 still
  // has the hash of the newest row drawn. With nothing drawn, the stored hash must be empty too.
  const bool soAcrescimos = segredos == segredos_ && eventos.size() >= jaDesenhados &&
                            (jaDesenhados == 0 ? ultimoHash_.empty() : eventos[jaDesenhados - 1].hash == ultimoHash_);
  QList<QVariantMap> novas;
  const std::size_t desde = soAcrescimos ? jaDesenhados : 0;
  // Walking from the last event down to desde yields the newest first; in the append case only the
  // events beyond the drawn ones are built.
  for (std::size_t i = eventos.size(); i > desde; --i) novas.append(linha(eventos[i - 1]));
  bool linhasMudaram = false;
  if (soAcrescimos) {
    linhasMudaram = !novas.isEmpty();
    modelo_->inserirNoInicio(std::move(novas));
  } else {
    // A full rebuild that yields the same rows counts as no change.
    linhasMudaram = novas != modelo_->linhas();
    modelo_->trocar(std::move(novas));
  }
  segredos_ = segredos;
  ultimoHash_ = eventos.empty() ? std::string() : eventos.back().hash;

  const bool integra = AuditLog::verify(eventos);
  QString cadeia = QStringLiteral("Cadeia íntegra");
  if (!integra) {
    const auto quebra = primeiraQuebra(eventos);
    // When no index is reported, event 1 is named; its action passes through the same redactor as
    // the rows.
    const std::size_t i = quebra.value_or(0);
    cadeia = QStringLiteral("Cadeia rompida no evento %1 de %2 (%3)")
                 .arg(i + 1)
                 .arg(eventos.size())
                 .arg(i < eventos.size() ? qs(KVLog::line(eventos[i].action, redactor)) : QString());
  }
  const QString manifesto = qs(AuditLog::manifestHash(eventos));
  const int contagem = static_cast<int>(eventos.size());
  // When nothing the screen shows has changed, mudou is not emitted.
  if (!linhasMudaram && contagem == contagem_ && integra == integra_ && cadeia == cadeia_ && manifesto == manifesto_) {
    return;
  }
  contagem_ = contagem;
  integra_ = integra;
  cadeia_ = std::move(cadeia);
  manifesto_ = manifesto;
  emit mudou();
}

}  // namespace kv
