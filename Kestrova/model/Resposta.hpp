#pragma once
// A reply as the screens show it: its text and its kind, told together.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>

#include "TipoResposta.hpp"

namespace kv {

class Resposta {
  Q_GADGET
  QML_VALUE_TYPE(resposta)
  Q_PROPERTY(QString texto READ texto CONSTANT)
  // "neutro", "sucesso", "recusa", "erro" or "atencao".
  Q_PROPERTY(QString tipo READ tipoNome CONSTANT)

 public:
  Resposta() = default;
  Resposta(QString texto, TipoResposta tipo) : texto_(std::move(texto)), tipo_(tipo) {}

  QString texto() const { return texto_; }
  TipoResposta tipo() const { return tipo_; }
  QString tipoNome() const { return nome(tipo_); }

  bool operator==(const Resposta&) const = default;

 private:
  QString texto_;
  TipoResposta tipo_ = TipoResposta::neutro;
};

// Replaces `campo` and says whether anything changed (the caller then tells
// the screens once).
inline bool trocar(Resposta& campo, Resposta nova) {
  if (campo == nova) return false;
  campo = std::move(nova);
  return true;
}

}  // namespace kv
