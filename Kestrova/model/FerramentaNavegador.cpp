/*
 * Vets the address typed in the browser tool before the private web view may load it. The address
 * is parsed, and the tracker policy decides on it inside an ephemeral private container; the reply
 * line shown on screen is updated only when its content changes. avaliarNavegacao hands the view
 * the parsed URL text, or nothing. politicaPermite repeats the decision right before a load, and
 * falhaDeCarregamento overwrites the reply when the load fails.
 */
#include "FerramentaNavegador.hpp"

#include "kv/browser/private_container.hpp"
#include "kv/browser/tracker_policy.hpp"
#include "kv/browser/url.hpp"

namespace kv {

FerramentaNavegador::FerramentaNavegador(Registro registrar, QObject* parent)
    : QObject(parent),
      registrar_(std::move(registrar)),
      // A public biomedical literature search, over TLS.
      endereco_(QStringLiteral("https://pubmed.ncbi.nlm.nih.gov/")),
      navegacao_(QStringLiteral("Nenhum carregamento ainda."), TipoResposta::neutro) {}

void FerramentaNavegador::setEndereco(const QString& valor) {
  if (endereco_ == valor) return;
  endereco_ = valor;
  emit enderecoChanged();
}

// Returns an empty text on a parse failure or a block, so the view loads nothing; the reply then
// says "erro" or "recusa".
QString FerramentaNavegador::avaliarNavegacao() {
  const auto url = parseUrl(utf8(endereco_));
  if (!url) {
    if (trocar(navegacao_, {QStringLiteral("URL inválida."), TipoResposta::erro})) emit navegacaoChanged();
    return {};
  }
  // The decision is a variant: Block carries the reason shown to the user, and Allow lets the
  // address through.
  const NavigationDecision decisao = TrackerPolicy::decide(*url, PrivateContainer::ephemeral());
  if (const auto* bloqueio = std::get_if<navigation::Block>(&decisao)) {
    if (trocar(navegacao_, {qs(bloqueio->reason), TipoResposta::recusa})) emit navegacaoChanged();
    return {};
  }
  if (trocar(navegacao_,
             {QStringLiteral("Permitido no contêiner efêmero. Cookies não são persistidos."), TipoResposta::sucesso}))
    emit navegacaoChanged();
  // Only the host is recorded, never the path or query; a URL with no host, or an empty one, is
  // recorded as "sem-host".
  registrar_("navegador.abrir", url->host && !url->host->empty() ? *url->host : std::string("sem-host"));
  return qs(url->text);
}

bool FerramentaNavegador::politicaPermite(const QString& endereco) const {
  const auto url = parseUrl(utf8(endereco));
  // Unlike avaliarNavegacao it changes neither the reply nor the record, so the second check
  // leaves no trace; an unparsable address is refused.
  return url && std::holds_alternative<navigation::Allow>(TrackerPolicy::decide(*url, PrivateContainer::ephemeral()));
}

void FerramentaNavegador::falhaDeCarregamento(const QString& motivo) {
  if (trocar(navegacao_, {motivo, TipoResposta::erro})) emit navegacaoChanged();
}

}  // namespace kv
