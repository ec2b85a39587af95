/*
 * Switches a localhost listener on and off behind a human approval box, keeping its token in the
 * shared memory secret store under contaToken. ligarRemoto needs aprovarRemoto_, creates and
 * stores the token, starts the listener and lets the badge panel follow it; desligarRemoto undoes
 * these steps in reverse. Every status line goes through responder, which stamps the minute and
 * notes which badge state the line describes. remotoAtual uses that note to tell whether the line
 * still matches the badge. segredosMudaram fires whenever the token may have appeared or gone, so
 * other screens redact again.
 */
#include "FerramentaRemota.hpp"

#include <QTime>

#include "kv/core/config.hpp"
#include "kv/core/secret_store.hpp"
#include "kv/core/uuid.hpp"
#include "kv/remote/local_remote_listener.hpp"

namespace kv {

namespace {

// Any fixed 13 lower-case ASCII letters; the token is this plus an upper-case UUID.
constexpr std::string_view kPrefixoToken = "kestrovaremot";

}  // namespace

FerramentaRemota::FerramentaRemota(std::shared_ptr<MemorySecretStore> segredos, Registro registrar, QObject* parent)
    : QObject(parent),
      segredos_(std::move(segredos)),
      registrar_(std::move(registrar)),
      porta_(KestrovaConfig::remotePort),
      remoto_(QStringLiteral("Remoto desligado. A porta 8789 só abre em localhost e com aprovação."),
              TipoResposta::neutro),
      descreve_(QStringLiteral("desligado")),
      painel_(new PainelRemoto(segredos_, contaToken, registrar_, this)) {
  // The badge can change without any call here (the listener's state observer), so currency is
  // recomputed and signalled only when it flips.
  connect(painel_, &PainelRemoto::estadoChanged, this, [this] {
    const bool atual = remotoAtual();
    if (atual == atual_) return;
    atual_ = atual;
    emit remotoAtualChanged();
  });
}

// The listener (a member) stops before the badge (a child) goes away.
FerramentaRemota::~FerramentaRemota() = default;

// An empty descreve_ means the line speaks of no state, so it always counts as current. Example:
// line "escutando" with badge "pedido" gives true; with badge "desligado" it gives false.
bool FerramentaRemota::remotoAtual() const {
  const QString estado = painel_->estado();
  // A listener with a request waiting still listens.
  const QString comoEscuta = estado == QLatin1String("pedido") ? QStringLiteral("escutando") : estado;
  return descreve_.isEmpty() || descreve_ == comoEscuta;
}

bool FerramentaRemota::escutando() const { return listener_ != nullptr; }

std::vector<std::string> FerramentaRemota::segredosConhecidos() const {
  std::vector<std::string> segredos;
  // Both the optional and the value it holds must be set before the bytes are copied into a
  // string.
  if (auto token = segredos_->get(contaToken); token && *token) {
    segredos.emplace_back((*token)->begin(), (*token)->end());
  }
  return segredos;
}

void FerramentaRemota::setAprovarRemoto(bool valor) {
  if (aprovarRemoto_ == valor) return;
  aprovarRemoto_ = valor;
  emit aprovarRemotoChanged();
}

void FerramentaRemota::responder(Resposta resposta, QString descreve) {
  // The panel is refreshed first so that remotoAtual below compares against the badge's newest
  // state.
  painel_->atualizar();
  const QString hora = QTime::currentTime().toString(QStringLiteral("HH:mm"));
  const bool mudou = trocar(remoto_, std::move(resposta));
  // A repeated, identical reply still re-emits when the minute or the described state moved, so
  // the time shown stays fresh.
  if (mudou || hora != remotoHora_ || descreve != descreve_) {
    descreve_ = std::move(descreve);
    remotoHora_ = hora;
    emit remotoChanged();
  }
  const bool atual = remotoAtual();
  if (atual == atual_) return;
  atual_ = atual;
  emit remotoAtualChanged();
}

void FerramentaRemota::mostrarEstado() {
  responder(
      {escutando() ? QStringLiteral("Remoto em localhost, sem token na tela.") : QStringLiteral("Remoto desligado"),
       TipoResposta::neutro},
      escutando() ? QStringLiteral("escutando") : QStringLiteral("desligado"));
}

void FerramentaRemota::ligarRemoto() {
  if (!aprovarRemoto_) {
    responder({QStringLiteral("Marque a aprovação humana antes de abrir a porta."), TipoResposta::recusa},
              QStringLiteral("desligado"));
    return;
  }
  if (listener_) {
    responder({QStringLiteral("Já escuta em 127.0.0.1. O token não é exibido."), TipoResposta::neutro},
              QStringLiteral("escutando"));
    return;
  }
  const Resposta naoAbriu{QStringLiteral("A porta não abriu. Nada ficou escutando."), TipoResposta::erro};
  // The token lives only in memory: never shown, logged, put in a URL or audited.
  const std::string token = std::string(kPrefixoToken) + uuid::randomUpper();
  // The token is stored before the listener starts; if storing fails, nothing listens.
  if (!segredos_->set(SecretBytes(token.begin(), token.end()), contaToken)) {
    responder(naoAbriu, QStringLiteral("desligado"));
    return;
  }
  auto listener = std::make_unique<LocalRemoteListener>(token);
  // The observer is set before start so the badge hears the very first state change.
  listener->setStateObserver(painel_->observador());
  // On failure the local unique_ptr destroys the listener and listener_ stays empty.
  if (!listener->start(porta_)) {
    responder(naoAbriu, QStringLiteral("desligado"));
    return;
  }
  // The port shown is the one the listener reports, read before ownership moves into listener_.
  const quint16 porta = listener->port();
  listener_ = std::move(listener);
  painel_->acompanhar(listener_.get());
  // The new token must be redacted from texts drawn elsewhere.
  emit segredosMudaram();
  responder({QStringLiteral("No ar em 127.0.0.1:%1. Token só na memória, fora da URL e da tela. Pedido remoto fica "
                            "parado até você puxar e consentir.")
                 .arg(porta),
             TipoResposta::sucesso},
            QStringLiteral("escutando"));
  registrar_("remoto.ligar", "localhost");
}

void FerramentaRemota::puxarPedidoRemoto() {
  // With no listener this is the same as no pending request.
  const auto pedido = listener_ ? listener_->takePending() : std::nullopt;
  if (!pedido) {
    // An empty description keeps this line current whatever the badge shows.
    responder({QStringLiteral("Nenhum pedido remoto aguardando na estação."), TipoResposta::neutro}, {});
    return;
  }
  // The request only leaves by signal; the owner places it in the command field, where consent and
  // approval still apply.
  emit pedidoPuxado(qs(*pedido));
  responder(
      {QStringLiteral("Pedido copiado para o fluxo. Ele só segue se você marcar o consentimento e aprovar o passo."),
       TipoResposta::sucesso},
      {});
}

void FerramentaRemota::desligarRemoto() {
  // The panel stops following before the listener is destroyed, so it never points at a freed
  // listener.
  painel_->acompanhar(nullptr);
  if (listener_) {
    listener_->stop();
    listener_.reset();
  }
  (void)segredos_->remove(contaToken);  // a failure to remove changes nothing the user can act on
  // Emitted even when no token existed, which is harmless for the redaction it triggers.
  emit segredosMudaram();
  responder({QStringLiteral("Remoto desligado."), TipoResposta::sucesso}, QStringLiteral("desligado"));
  registrar_("remoto.desligar", "localhost");
}

}  // namespace kv
