/*
 * Backs the remote badge and the token copy. `atualizar` turns the listener's state into one of
 * four words kept in `estado_`, from which the label and the copy permission are derived; the
 * listener's own thread reaches it only through `observador`, which queues the call onto this
 * object's thread. `copiarToken` reads the state again, reads the token from the secret store and
 * puts it on the clipboard with the secret hint, then keeps only its SHA-256 digest and starts the
 * single-shot timer. When the timer fires, `retirarToken` clears the clipboard only if its text
 * still hashes to that digest. Every notice goes through `mostrar`, which signals only on change.
 */
#include "PainelRemoto.hpp"

#include <QCryptographicHash>

#include "kv/core/secret_store.hpp"
#include "kv/remote/local_remote_listener.hpp"

namespace kv {

namespace {

// Only this digest is kept and compared, so the panel never holds the token between the copy and
// its removal.
QByteArray resumo(const QByteArray& texto) { return QCryptographicHash::hash(texto, QCryptographicHash::Sha256); }

QString estadoDe(ListenerState estado) {
  switch (estado) {
    case ListenerState::off: return QStringLiteral("desligado");
    case ListenerState::locked: return QStringLiteral("trancado");
    case ListenerState::requestWaiting: return QStringLiteral("pedido");
    case ListenerState::listening: return QStringLiteral("escutando");
  }
  // Reached only for a value outside the four enumerators; it reads as off.
  return QStringLiteral("desligado");
}

}  // namespace

// Starting at "desligado" means the first `atualizar` with a live listener emits `estadoChanged`.
PainelRemoto::PainelRemoto(std::shared_ptr<MemorySecretStore> segredos, std::string contaToken, Registro registrar,
                           QObject* parent)
    : QObject(parent),
      segredos_(std::move(segredos)),
      contaToken_(std::move(contaToken)),
      registrar_(std::move(registrar)),
      estado_(estadoDe(ListenerState::off)) {
  // `start()` on a running timer restarts it, so a second copy within the wait gets the full wait
  // again and replaces the digest.
  retirada_.setSingleShot(true);
  retirada_.setInterval(esperaPadrao);
  connect(&retirada_, &QTimer::timeout, this, &PainelRemoto::retirarToken);
}

PainelRemoto::~PainelRemoto() = default;

// Compares the stored word, so any word other than the three named ones shows "Desligado".
QString PainelRemoto::rotulo() const {
  if (estado_ == QLatin1String("escutando")) return QStringLiteral("Escutando em localhost");
  if (estado_ == QLatin1String("pedido")) return QStringLiteral("Pedido aguardando");
  if (estado_ == QLatin1String("trancado")) return QStringLiteral("Trancado após oito falhas");
  return QStringLiteral("Desligado");
}

// A locked listener refuses every request, so its token is of no use to anyone.
bool PainelRemoto::podeCopiarToken() const {
  return estado_ == QLatin1String("escutando") || estado_ == QLatin1String("pedido");
}

void PainelRemoto::usarAreaTransferencia(std::shared_ptr<AreaTransferencia> area) { area_ = std::move(area); }

void PainelRemoto::setEspera(std::chrono::milliseconds espera) { retirada_.setInterval(espera); }

std::chrono::milliseconds PainelRemoto::espera() const { return retirada_.intervalAsDuration(); }

std::function<void()> PainelRemoto::observador() {
  // The listener is stopped (its thread joined) before this panel goes away.
  return [this] { QMetaObject::invokeMethod(this, &PainelRemoto::atualizar, Qt::QueuedConnection); };
}

void PainelRemoto::acompanhar(const LocalRemoteListener* listener) {
  // Reading the state at once makes the badge match the new listener, or "desligado" when it is
  // null.
  listener_ = listener;
  atualizar();
}

void PainelRemoto::atualizar() {
  const QString novo = estadoDe(listener_ ? listener_->state() : ListenerState::off);
  if (novo == estado_) return;
  estado_ = novo;
  emit estadoChanged();
}

void PainelRemoto::mostrar(const QString& texto, TipoResposta tipo) {
  // The same text and type again emit nothing, so repeated refusals do not notify the screen
  // twice.
  if (aviso_ == texto && avisoTipo_ == tipo) return;
  aviso_ = texto;
  avisoTipo_ = tipo;
  emit avisoChanged();
}

void PainelRemoto::copiarToken() {
  // Reading the state again first refuses a listener that locked after the last notification.
  atualizar();
  if (!podeCopiarToken()) {
    mostrar(
        estado_ == QLatin1String("trancado")
            ? QStringLiteral("O listener trancou após oito falhas. Desligue e ligue de novo para ter um token novo.")
            : QStringLiteral("Ligue o remoto antes de copiar o token."),
        TipoResposta::recusa);
    return;
  }
  if (!area_) {
    mostrar(QStringLiteral("Área de transferência indisponível. Nada foi copiado."), TipoResposta::erro);
    return;
  }
  // A failed read and an absent token both end here, with nothing put on the clipboard.
  const auto guardado = segredos_->get(contaToken_);
  if (!guardado || !*guardado) {
    mostrar(QStringLiteral("Token indisponível. Nada foi copiado."), TipoResposta::erro);
    return;
  }
  const QByteArray token(reinterpret_cast<const char*>((*guardado)->data()),
                         static_cast<qsizetype>((*guardado)->size()));
  auto dados = std::make_unique<QMimeData>();
  dados->setText(QString::fromUtf8(token));
  dados->setData(QString::fromLatin1(dicaSegredo), QByteArrayLiteral("secret"));
  area_->colocar(std::move(dados));
  // `retirarToken` compares this with the digest of the clipboard's text encoded as UTF-8 again.
  colocado_ = resumo(token);
  retirada_.start();
  mostrar(QStringLiteral("Token copiado para a área de transferência. Ele sai de lá em 30 segundos."),
          TipoResposta::sucesso);
  // The audit gets the action and a fixed subject, never the token.
  registrar_("remoto.copiar", "token");
}

void PainelRemoto::retirarToken() {
  // Nothing is pending when no copy was made since the last timeout.
  if (colocado_.isEmpty() || !area_) return;
  const QMimeData* atual = area_->dados();
  const bool aindaLa = atual && atual->hasText() && resumo(atual->text().toUtf8()) == colocado_;
  // Cleared before either branch, so a later timeout does nothing until the next copy.
  colocado_.clear();
  // Only the token is removed; something copied after it is left on the clipboard.
  if (aindaLa) {
    area_->limpar();
    mostrar(QStringLiteral("O token saiu da área de transferência."), TipoResposta::neutro);
  } else {
    mostrar(QStringLiteral("A área de transferência já tinha outra coisa. Nada foi apagado."), TipoResposta::neutro);
  }
}

}  // namespace kv
