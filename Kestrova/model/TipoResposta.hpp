#pragma once
// What kind of answer a reply is, so that the screens can tell success,
// refusal, error and plain information apart without reading the words.

#include <QString>

namespace kv {

// `atencao`: worth a second look, never a refusal.
enum class TipoResposta { neutro, sucesso, recusa, erro, atencao };

// "neutro", "sucesso", "recusa", "erro" or "atencao": the value the screens compare.
inline QString nome(TipoResposta tipo) {
  switch (tipo) {
    case TipoResposta::sucesso: return QStringLiteral("sucesso");
    case TipoResposta::recusa: return QStringLiteral("recusa");
    case TipoResposta::erro: return QStringLiteral("erro");
    case TipoResposta::atencao: return QStringLiteral("atencao");
    case TipoResposta::neutro: break;
  }
  return QStringLiteral("neutro");
}

}  // namespace kv
