#include "PainelAuditoria.hpp"

#include <QDateTime>
#include <QVariantMap>
#include <cmath>

#include "kv/core/redactor.hpp"

namespace kv {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString hora(double occurredAt) {
  const auto ms = static_cast<qint64>(std::llround(occurredAt * 1000.0));
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

PainelAuditoria::PainelAuditoria(QObject* parent) : QObject(parent) { atualizar({}, {}); }

std::optional<std::size_t> PainelAuditoria::primeiraQuebra(const std::vector<AuditEvent>& eventos) {
  return AuditLog::firstBreak(eventos);
}

void PainelAuditoria::atualizar(const std::vector<AuditEvent>& eventos, const std::vector<std::string>& segredos) {
  const Redactor redactor{segredos};
  QVariantList lista;
  lista.reserve(static_cast<qsizetype>(eventos.size()));
  for (auto it = eventos.rbegin(); it != eventos.rend(); ++it) {
    lista.append(QVariantMap{
        {QStringLiteral("hora"), hora(it->occurredAt)},
        {QStringLiteral("acao"), qs(KVLog::line(it->action, redactor))},
        {QStringLiteral("assunto"), qs(KVLog::line(it->subject, redactor))},
    });
  }
  const bool integra = AuditLog::verify(eventos);
  QString cadeia = QStringLiteral("Cadeia íntegra");
  if (!integra) {
    const auto quebra = primeiraQuebra(eventos);
    const std::size_t i = quebra.value_or(0);
    cadeia = QStringLiteral("Cadeia rompida no evento %1 de %2 (%3)")
                 .arg(i + 1)
                 .arg(eventos.size())
                 .arg(i < eventos.size() ? qs(KVLog::line(eventos[i].action, redactor)) : QString());
  }
  const QString manifesto = qs(AuditLog::manifestHash(eventos));
  const int contagem = static_cast<int>(eventos.size());
  if (lista == eventos_ && contagem == contagem_ && integra == integra_ && cadeia == cadeia_ &&
      manifesto == manifesto_) {
    return;
  }
  eventos_ = std::move(lista);
  contagem_ = contagem;
  integra_ = integra;
  cadeia_ = std::move(cadeia);
  manifesto_ = manifesto;
  emit mudou();
}

}  // namespace kv
